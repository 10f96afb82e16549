/*
 * Builds a dialog that covers the editor from its own layout kit, wires its three buttons'
 * mouse-down events to the cancel, overwrite and versionize actions, and adds itself as a child of
 * the editor's "ogl_master" layer when shown. show() stores the file and the callback. Overwrite
 * and versionize call that callback, with the same file or a free versioned one. Every action then
 * removes the dialog from the layer. A reparse of the layout description takes the dialog out
 * first and shows it again afterwards, with the stored file and callback, if it was shown.
 */
#include "widgets/FileExistsDialog.h"

#include "foundation/FileHelper.h"
#include "ui/plugin_ui/PluginUi.h"
#include "widgets/TextLabel.h"

namespace ormo
{
namespace
{
SizeHints whole_area()
{
    SizeHints hints;
    hints.W = 1.0f;
    hints.H = 1.0f;
    return hints;
}

bool is_ascii_digit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}
} // namespace

// whole_area makes the dialog take the full width and height its parent gives it.
FileExistsDialog::FileExistsDialog (PluginUi* ui) : V_Layout (ui, whole_area())
{
    // These two shares set the size of the panel that paint() centres, so the layout description
    // can resize it.
    _named_floats.add ("center_h", &center_h);
    _named_floats.add ("center_w", &center_w);

    // The kit is handed to the layout reader, which parses the "FileExistsDialog" block into it;
    // without a PluginUi it stays empty and no button gets connected.
    kit.add_initial_component ("FileExistsDialog", this, false);
    if (_plugin_ui != nullptr)
        _plugin_ui->_layout_reader.add (kit);

    // Any mouse button acts, when it goes down.
    _connect_press ("cancel", &FileExistsDialog::on_cancel);
    _connect_press ("overwrite", &FileExistsDialog::on_overwrite);
    _connect_press ("versionize", &FileExistsDialog::on_versionize);

    update_layout();

    // While the kit is rebuilt the dialog is out of the layer; the remembered flag decides whether
    // the handler below shows it again.
    kit._on_parse_started.connect (this, [this] {
        _shown_before_parse = is_shown();
        _take_out();
    });
    // show() checks its conditions again, so a file deleted in the meantime leaves the dialog
    // hidden.
    kit._on_layout_parsed.connect (this, [this] {
        update_layout();
        if (_shown_before_parse)
            show (file, on_chosen);
    });
}

FileExistsDialog::~FileExistsDialog()
{
    unlink_from_all();
}

void FileExistsDialog::_connect_press (const juce::String& id, void (FileExistsDialog::*action)())
{
    // An id that is missing or not a Layoutable connects nothing, so that button does nothing.
    if (auto* button = kit.get_as<Layoutable> (id))
        button->_observer._on_mouse_down.connect (this, [this, action] { (this->*action)(); });
}

juce::Component* FileExistsDialog::_ogl_master() const
{
    // Null without a PluginUi or when the editor kit has no "ogl_master"; show() then does
    // nothing.
    return _plugin_ui != nullptr ? _plugin_ui->_uikit._get_as_component ("ogl_master") : nullptr;
}

bool FileExistsDialog::is_shown() const
{
    const auto* ogl = _ogl_master();
    // Shown means parented to that layer; the visible flag alone doesn't count, because _take_out
    // only removes the dialog and never hides it.
    return ogl != nullptr && getParentComponent() == ogl;
}

void FileExistsDialog::show (juce::File file_to_ask_about, OnChosen action)
{
    // existsAsFile is false for a folder, so a folder is rejected like a missing file.
    if (! action || file_to_ask_about.getFullPathName().isEmpty() || ! file_to_ask_about.existsAsFile())
        return;
    auto* ogl = _ogl_master();
    if (ogl == nullptr)
        return;

    if (auto* dir = kit.get_as<TextLabel> ("dir"))
        dir->set_text (".../" + file_to_ask_about.getParentDirectory().getFileName() + "/");
    if (auto* name = kit.get_as<TextLabel> ("filename"))
        name->set_text (file_to_ask_about.getFileName());

    on_chosen = std::move (action);
    file = file_to_ask_about;

    setVisible (true);
    // Guards against adding the dialog to the layer twice when show() is called while already
    // shown.
    if (getParentComponent() != ogl)
        ogl->addChildComponent (this);
    setBounds (ogl->getLocalBounds());
    update_layout();
}

void FileExistsDialog::on_cancel()
{
    _take_out();
}

void FileExistsDialog::on_overwrite()
{
    // The callback may delete the dialog; the SafePointer turns null then, and _take_out is
    // skipped.
    juce::Component::SafePointer<FileExistsDialog> self (this);
    if (on_chosen)
        on_chosen (file);
    if (self != nullptr)
        _take_out();
}

void FileExistsDialog::on_versionize()
{
    juce::Component::SafePointer<FileExistsDialog> self (this);
    if (on_chosen)
    {
        const auto versioned = versioned_file (file);
        // An empty path means no free name was found; the callback is skipped but the dialog still
        // closes.
        if (versioned.getFullPathName().isNotEmpty())
            on_chosen (versioned);
    }
    if (self != nullptr)
        _take_out();
}

void FileExistsDialog::_take_out()
{
    // Removes the dialog only from the "ogl_master" layer, never from any other parent.
    if (auto* parent = getParentComponent(); parent != nullptr && parent == _ogl_master())
        parent->removeChildComponent (this);
}

void FileExistsDialog::paint (juce::Graphics& g)
{
    g.fillAll (backdrop_clr.get_colour());
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto panel_w = center_w * w;
    const auto panel_h = center_h * h;
    g.setColour (panel_clr.get_colour());
    // The panel is centred, e.g. width 800 with center_w 0.5 gives a 400-wide panel starting at x
    // 200.
    g.fillRect (juce::Rectangle<float> ((w - panel_w) / 2.0f, (h - panel_h) / 2.0f, panel_w, panel_h));
}

juce::String FileExistsDialog::increment_digits (const juce::String& digits)
{
    // Leading zeros go first, e.g. "0009" becomes "9" and then "10"; an all-zero input becomes "0"
    // and then "1".
    auto text = digits.trimCharactersAtStart ("0");
    if (text.isEmpty())
        text = "0";
    // Counting up as text: a trailing number may be longer than any integer type.
    juce::String result;
    int carry = 1;
    // Adds one from the last digit leftwards, keeping the carry; "99" yields "00" with carry 1, so
    // the result is "100".
    for (int i = text.length(); --i >= 0;)
    {
        const int d = (int) (text[i] - '0') + carry;
        carry = d / 10;
        result = juce::String::charToString ((juce::juce_wchar) ('0' + d % 10)) + result;
    }
    return carry > 0 ? "1" + result : result;
}

juce::File FileExistsDialog::versioned_file (const juce::File& existing)
{
    const auto folder = existing.getParentDirectory();
    const auto base = existing.getFileNameWithoutExtension();
    const auto ext = existing.getFileExtension();

    int start = base.length();
    // start walks back over trailing ASCII digits, e.g. for "take12" it stops at 4.
    while (start > 0 && is_ascii_digit (base[start - 1]))
        --start;

    juce::String prefix;
    juce::String number;
    if (start < base.length())
    {
        // The name itself is the first try; it exists, so the result counts on from it.
        prefix = base.substring (0, start);
        // E.g. "take012.wav" gives prefix "take" and number "12", so "take12.wav" is tried first,
        // then "take13.wav".
        number = base.substring (start).trimCharactersAtStart ("0");
        if (number.isEmpty())
            number = "0";
    }
    else
    {
        // A name without a trailing number, e.g. "song.wav", tries "song 2.wav", "song 3.wav" and
        // so on.
        prefix = base + " ";
        number = "2";
    }

    for (;;)
    {
        const auto candidate = FileHelper::child_inside (folder, prefix + number + ext);
        // The loop stops at the first candidate that doesn't exist as a file or folder, or at an
        // empty path.
        if (candidate.getFullPathName().isEmpty() || ! candidate.exists())
            return candidate;
        number = increment_digits (number);
    }
}
} // namespace ormo
