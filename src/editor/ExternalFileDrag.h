#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
/** Starts a drag of one file out of the editor to other applications. Message thread. */
class ExternalFileDrag
{
public:
    virtual ~ExternalFileDrag() = default;

    /** Starts the drag of the file, which the receiver may move; the source is the
        pressed component, whose window lies under the mouse. False when no drag
        started (one is running already, or the source is on no window). */
    virtual bool start (const juce::File& file, juce::Component* source) = 0;
};

/** The framework's external drag. The file goes out as its file address, so blanks
    and other characters are escaped (the framework would put a bare path behind
    "file://" as it is). */
class FrameworkExternalFileDrag : public ExternalFileDrag
{
public:
    bool start (const juce::File& file, juce::Component* source) override
    {
        if (source == nullptr || source->getPeer() == nullptr)
            return false;
        return juce::DragAndDropContainer::performExternalDragDropOfFiles ({ address_of (file) }, true, source);
    }

    /** "file:///..." with every character a file address escapes escaped. */
    static juce::String address_of (const juce::File& file) { return juce::URL (file).toString (false); }
};
} // namespace ormo
