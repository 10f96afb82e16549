/*
 * Tests the picture buttons. ImageActionButton draws a bitmap at an opacity chosen by mouse,
 * toggle and enabled state, with an optional off-colour overlay. SvgActionButton recolours the
 * opaque white of an SVG drawing into state colours, making its pictures only on a resize or on
 * update_image, so colour changes in between show later. Pixels are compared with expected colours
 * or with a plain juce::DrawableButton given the same recoloured drawings. Other tests cover
 * drawing sharing between buttons of equal bytes, tooltip choice and the order of click signals,
 * and gallery PNGs are written for viewing.
 */
#include "PaintedWidgets.h"
#include "ui/ColourRegistry.h"
#include "ui/EmbeddedResources.h"
#include "widgets/ImageActionButton.h"
#include "widgets/StateColours.h"
#include "widgets/SvgActionButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ormo
{
namespace
{
using test::colour_of;

// Every test gets the embedded colour table and font, so colour_of gives the colours the buttons
// paint with.
struct PictureButtons : ::testing::Test
{
    test::EditorLooks looks;
};

// A failed lookup is reported but does not stop the test; callers check the returned image with
// isValid.
juce::Image embedded_image (const char* name)
{
    const auto resource = EmbeddedResources::find (name);
    EXPECT_TRUE (resource) << name;
    return juce::ImageFileFormat::loadFrom (resource.data, resource.size);
}

std::unique_ptr<SvgActionButton> svg_button (const char* name)
{
    const auto resource = EmbeddedResources::find (name);
    EXPECT_TRUE (resource) << name;
    return std::make_unique<SvgActionButton> (nullptr, resource.data, resource.size, false);
}

/** The first pixel of the image that is fully opaque. */
juce::Point<int> first_opaque_pixel (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255)
                return { x, y };
    ADD_FAILURE() << "no opaque pixel";
    return {};
}

juce::String state_name (juce::Button::ButtonState s)
{
    // Any state other than normal or over is named down.
    return s == juce::Button::buttonNormal ? "normal" : s == juce::Button::buttonOver ? "over" : "down";
}

/** A picture with a white bar above a grey one, a near-white one and a half-transparent white one. */
const char* const test_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100">
  <rect x="0" y="0" width="100" height="25" fill="#ffffff"/>
  <rect x="0" y="25" width="100" height="25" fill="#808080"/>
  <rect x="0" y="50" width="100" height="25" fill="#fefefe"/>
  <rect x="0" y="75" width="100" height="25" fill="#ffffff" fill-opacity="0.5"/>
</svg>)";

/** Counts the pictures it is asked to make. */
struct CountingSvgButton : SvgActionButton
{
    CountingSvgButton() : SvgActionButton (nullptr, test_svg, std::strlen (test_svg), true) {}
    // Counts before delegating, so tests can see how often the pictures are remade.
    void update_image() override
    {
        ++updates;
        SvgActionButton::update_image();
    }
    int updates = 0;
};
} // namespace

TEST_F (PictureButtons, ImageButtonOpacityByMouseToggleAndEnablement)
{
    const auto logo = embedded_image (EmbeddedResources::maker_logo);
    ASSERT_TRUE (logo.isValid());
    const auto opaque = first_opaque_pixel (logo);

    // The three constructor numbers are the opacities for normal, over and down. A toggled button
    // uses the down opacity. A disabled one takes 0.3 of the normal opacity in every mouse state,
    // which is 0.24, an alpha near 61.
    const struct
    {
        juce::Button::ButtonState mouse;
        bool toggled;
        bool enabled;
        float opacity;
    } cases[] = {
        { juce::Button::buttonNormal, false, true, 0.8f },
        { juce::Button::buttonOver, false, true, 0.9f },
        { juce::Button::buttonDown, false, true, 1.0f },
        { juce::Button::buttonNormal, true, true, 1.0f }, // on looks pressed
        { juce::Button::buttonNormal, false, false, 0.3f * 0.8f },
        { juce::Button::buttonOver, false, false, 0.3f * 0.8f },
        { juce::Button::buttonDown, false, false, 0.3f * 0.8f },
    };
    juce::Array<juce::Image> pictures;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (state_name (c.mouse) + (c.toggled ? " on" : "") + (c.enabled ? "" : " disabled"));
        ImageActionButton button (nullptr, logo, 0.8f, 0.9f, 1.0f);
        button.on_clr.set_name ("red"); // accepted, changes nothing
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        button.setState (c.mouse);

        // At the logo's own size the picture is drawn pixel for pixel.
        const auto image = test::painted (button, logo.getWidth(), logo.getHeight());
        const auto pixel = image.getPixelAt (opaque.x, opaque.y);
        // The 1.5 tolerance allows for rounding the alpha to a whole byte.
        EXPECT_NEAR (pixel.getAlpha(), 255.0f * c.opacity, 1.5f);
        // The red channel still matches the logo, so by default no colour is laid over the
        // picture.
        EXPECT_NEAR (pixel.getRed(), logo.getPixelAt (opaque.x, opaque.y).getRed(), 1.0f) << "no overlay";
        // Shrunk to a third only for the gallery.
        pictures.add (image.rescaled (logo.getWidth() / 3, logo.getHeight() / 3));
    }
    test::write_png (test::gallery (pictures), "image_button_maker_logo");
}

TEST_F (PictureButtons, ImageButtonOverlayMakesASilhouetteAndTakesNewSettingsAtThePaint)
{
    const auto logo = embedded_image (EmbeddedResources::publisher_logo);
    ASSERT_TRUE (logo.isValid());
    const auto opaque = first_opaque_pixel (logo);

    ImageActionButton button (nullptr, logo, 0.8f, 0.9f, 1.0f);
    EXPECT_EQ (button.getNormalImage(), logo);
    auto image = test::painted (button, logo.getWidth(), logo.getHeight());
    // 204 is 0.8 of 255: with the default off colour, the picture shows at its normal opacity.
    EXPECT_NEAR (image.getPixelAt (opaque.x, opaque.y).getAlpha(), 204, 1) << "invisible overlay: the plain picture";

    // The layout line writes names and numbers; the next paint uses them.
    button.off_clr.set_name ("red");
    button.opacity_normal = 0.5f;
    // A snapshot alone repaints, so the new name and opacity are read at paint time without a
    // resize.
    image = test::snapshot (button);
    // The opaque red replaces the pixel entirely, even though the picture is at 0.5.
    EXPECT_EQ (image.getPixelAt (opaque.x, opaque.y), colour_of ("red")) << "an opaque overlay covers the shape";
    // The corner pixel is expected transparent, because the overlay follows the shape only.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "and nothing else";
    EXPECT_EQ (button.last_overlay, colour_of ("red"));

    button.off_clr.set_name ("trans_light"); // not opaque: the picture shows at its opacity below
    image = test::snapshot (button);
    const auto expected = colour_of ("trans_light").getAlpha() / 255.0f;
    const auto alpha = image.getPixelAt (opaque.x, opaque.y).getFloatAlpha();
    // An overlay of alpha a is laid over the picture at 0.5, giving 0.5 + 0.5a; for a = 0.4 that
    // is 0.7.
    EXPECT_NEAR (alpha, 0.5f + (1.0f - 0.5f) * expected, 0.02f);

    button.setToggleState (true, juce::dontSendNotification);
    image = test::snapshot (button);
    EXPECT_NEAR (image.getPixelAt (opaque.x, opaque.y).getFloatAlpha(), 1.0f, 0.01f) << "on: the pressed opacity";
    button.on_clr.set_name ("green");
    const auto with_on_clr = test::snapshot (button);
    EXPECT_EQ (test::count_pixels (with_on_clr, colour_of ("green")), 0) << "on_clr is no overlay";
    // The pixel is the same with or without on_clr, so on_clr does not change the image button's
    // picture.
    EXPECT_EQ (with_on_clr.getPixelAt (opaque.x, opaque.y), image.getPixelAt (opaque.x, opaque.y));
}

TEST_F (PictureButtons, TooltipWhileOffElseTheTooltip)
{
    const auto logo = embedded_image (EmbeddedResources::maker_logo);
    auto svg = svg_button (EmbeddedResources::menu_icon);
    ImageActionButton image_button (nullptr, logo, 0.8f, 0.9f, 1.0f);
    // tooltip_off is used while the button is off and tooltip_off is non-empty. An on button or an
    // empty tooltip_off gives the tooltip.
    const struct
    {
        const char* tooltip;
        const char* tooltip_off;
        bool on;
        const char* expected;
    } cases[] = {
        { "Patch menu", "", false, "Patch menu" },
        { "Patch menu", "", true, "Patch menu" },
        { "", "", false, "" },
        { "Muted", "Click to mute", false, "Click to mute" },
        { "Muted", "Click to mute", true, "Muted" },
    };
    for (const auto& c : cases)
        for (auto* element : { static_cast<Layoutable*> (&image_button), static_cast<Layoutable*> (svg.get()) })
        {
            auto* button = dynamic_cast<juce::Button*> (element);
            element->set_tooltip (c.tooltip);
            // The named string must be accepted, or the case would test only the plain tooltip.
            ASSERT_TRUE (element->_named_strings.set ("tooltip_off", c.tooltip_off));
            button->setToggleState (c.on, juce::dontSendNotification);
            EXPECT_EQ (element->get_tooltip(), juce::String (c.expected)) << c.tooltip << "|" << c.tooltip_off << "|" << c.on;
        }
}

TEST_F (PictureButtons, SvgButtonShowsItsSevenPicturesInTheStateColours)
{
    auto button = svg_button (EmbeddedResources::menu_icon);
    button->off_clr.set_name ("red");
    button->on_clr.set_name ("green");
    button->disabled_clr.set_name ("light_blue");
    button->setSize (120, 120); // the resize makes the pictures in these colours

    const auto off = colour_of ("red");
    const auto on = colour_of ("green");
    const auto disabled = colour_of ("light_blue");
    // Off: normal shows off_clr, over brightens it, and down brightens on_clr, the colour the
    // button turns to. On: the same with the two colours swapped. Disabled shows disabled_clr
    // whatever the other states are.
    const struct
    {
        bool toggled;
        juce::Button::ButtonState mouse;
        bool enabled;
        juce::Colour expected;
    } cases[] = {
        { false, juce::Button::buttonNormal, true, off },
        { false, juce::Button::buttonOver, true, brightened (off) },
        { false, juce::Button::buttonDown, true, brightened (on) },
        { false, juce::Button::buttonNormal, false, disabled },
        { true, juce::Button::buttonNormal, true, on },
        { true, juce::Button::buttonOver, true, brightened (on) },
        { true, juce::Button::buttonDown, true, brightened (off) },
        { true, juce::Button::buttonDown, false, disabled },
    };
    juce::Array<juce::Image> pictures;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.toggled ? "on " : "off ") + state_name (c.mouse) + (c.enabled ? "" : " disabled"));
        button->setToggleState (c.toggled, juce::dontSendNotification);
        button->setEnabled (c.enabled);
        button->setState (c.mouse);

        // There is no resize between cases, so the pictures made at 120 x 120 serve every state.
        const auto image = test::snapshot (*button);
        pictures.add (image);
        // The middle bar runs through the centre; above it is a gap.
        EXPECT_EQ (image.getPixelAt (60, 60), c.expected);
        EXPECT_EQ (image.getPixelAt (20, 60), c.expected);
        EXPECT_EQ (image.getPixelAt (60, 44).getAlpha(), 0);
    }
    test::write_png (test::gallery (pictures), "svg_button_states");
}

TEST_F (PictureButtons, SvgButtonRecoloursOnlyExactlyOpaqueWhite)
{
    CountingSvgButton button;
    button.off_clr.set_name ("gold");
    button.setSize (100, 100);
    const auto image = test::snapshot (button);
    // Only the top band, opaque #ffffff, turns gold. The grey, the #fefefe and the
    // half-transparent white bands are drawn as they are.
    EXPECT_EQ (image.getPixelAt (50, 12), colour_of ("gold"));
    EXPECT_EQ (image.getPixelAt (50, 37), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (50, 62), juce::Colour (0xfffefefe));
    EXPECT_NEAR (image.getPixelAt (50, 87).getFloatAlpha(), 0.5f, 0.01f);
    // The half-transparent band keeps an alpha near 0.5 and stays white instead of turning gold.
    EXPECT_GE (image.getPixelAt (50, 87).getRed(), 250) << "half-transparent white is not opaque white";
}

TEST_F (PictureButtons, SvgColourNamesChangedInCodeShowAfterUpdateImageOrTheNextResize)
{
    CountingSvgButton button;
    button.setSize (100, 100);
    // The first setSize makes the pictures once, in the default symb_off colour.
    EXPECT_EQ (button.updates, 1) << "one set of pictures per resize";
    EXPECT_EQ (test::snapshot (button).getPixelAt (50, 12), colour_of ("symb_off"));

    button.off_clr.set_name ("rose");
    EXPECT_EQ (test::snapshot (button).getPixelAt (50, 12), colour_of ("symb_off")) << "the old pictures stay";
    // update_image remakes the pictures from the current colour names.
    button.update_image();
    EXPECT_EQ (test::snapshot (button).getPixelAt (50, 12), colour_of ("rose"));
    EXPECT_EQ (button.updates, 2);

    button.off_clr.set_name ("tuerkis");
    // The height changes by one because setting the same size again would not resize.
    button.setSize (100, 101);
    EXPECT_EQ (test::snapshot (button).getPixelAt (50, 12), colour_of ("tuerkis"));
    EXPECT_EQ (button.updates, 3);
}

TEST_F (PictureButtons, SvgButtonFollowsEveryColourChangeAtTheNextResize)
{
    auto button = svg_button (EmbeddedResources::menu_icon);
    /** The picture of the state, when it shows the colour on its bars and no other colour. */
    const auto shows = [&] (bool toggled, juce::Button::ButtonState mouse, bool enabled, juce::Colour colour) {
        button->setToggleState (toggled, juce::dontSendNotification);
        button->setEnabled (enabled);
        button->setState (mouse);
        const auto image = test::snapshot (*button);
        int opaque = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                opaque += image.getPixelAt (x, y).getAlpha() == 255 ? 1 : 0;
        // More than 100 opaque pixels rules out an empty picture. Every opaque pixel being exactly
        // the colour rules out another colour or a mix.
        return opaque > 100 && test::count_pixels (image, colour) == opaque;
    };
    int height = 40;
    // The height grows on every call, so each call is a real resize that remakes the pictures.
    const auto resize = [&] { button->setSize (40, ++height); };
    using B = juce::Button;

    button->off_clr.set_name ("red");
    button->on_clr.set_name ("green");
    button->disabled_clr.set_name ("light_blue");
    resize();
    EXPECT_TRUE (shows (false, B::buttonNormal, true, colour_of ("red")));

    // A resize with unchanged colours must give the same pictures.
    resize(); // the same colours
    EXPECT_TRUE (shows (false, B::buttonNormal, true, colour_of ("red")));
    EXPECT_TRUE (shows (false, B::buttonDown, true, brightened (colour_of ("green"))));

    // Each colour alone shows in the pictures that use it.
    button->on_clr.set_name ("gold");
    resize();
    EXPECT_TRUE (shows (false, B::buttonDown, true, brightened (colour_of ("gold"))));
    EXPECT_TRUE (shows (true, B::buttonNormal, true, colour_of ("gold")));
    EXPECT_TRUE (shows (false, B::buttonNormal, true, colour_of ("red")));
    button->disabled_clr.set_name ("rose");
    resize();
    EXPECT_TRUE (shows (false, B::buttonNormal, false, colour_of ("rose")));
    EXPECT_TRUE (shows (true, B::buttonNormal, false, colour_of ("rose")));
    button->off_clr.set_name ("tuerkis");
    resize();
    EXPECT_TRUE (shows (false, B::buttonOver, true, brightened (colour_of ("tuerkis"))));
    EXPECT_TRUE (shows (true, B::buttonDown, true, brightened (colour_of ("tuerkis"))));

    // Back to a colour it had before.
    button->on_clr.set_name ("green");
    resize();
    EXPECT_TRUE (shows (true, B::buttonOver, true, brightened (colour_of ("green"))));

    // The same names with other colours in a new colour table; a name the table
    // does not define keeps its colour.
    const juce::String text ("green = 0xff405060\ntuerkis = 0xff708090\n");
    juce::MemoryInputStream table (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    ColourRegistry::_the_registry._read_from_stream (table);
    resize();
    EXPECT_TRUE (shows (false, B::buttonNormal, true, juce::Colour (0xff708090)));
    EXPECT_TRUE (shows (true, B::buttonNormal, true, juce::Colour (0xff405060)));
    EXPECT_TRUE (shows (true, B::buttonNormal, false, colour_of ("rose")));
    // Restores the embedded table for the tests that follow. The resize after it puts those
    // colours back into the pictures.
    test::read_embedded_colours();
    resize();
    EXPECT_TRUE (shows (false, B::buttonNormal, true, colour_of ("tuerkis")));
}

/** Stroked parts in every combination with fills, in white and in grey, one dashed, one clipped. */
const char* const stroke_svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100">
  <defs><clipPath id="left"><rect x="0" y="0" width="30" height="100"/></clipPath></defs>
  <circle cx="30" cy="70" r="12" fill="#ffffff" stroke="#ffffff" stroke-width="5" clip-path="url(#left)"/>
  <path d="M10 10 L40 30 L10 50" fill="none" stroke="#ffffff" stroke-width="6" stroke-linejoin="round"/>
  <path d="M50 10 L90 10" fill="none" stroke="#ffffff" stroke-width="4" stroke-dasharray="6 4"/>
  <rect x="55" y="20" width="30" height="20" fill="#ffffff" stroke="#ffffff" stroke-width="3"/>
  <rect x="15" y="60" width="25" height="25" fill="#ffffff" stroke="#808080" stroke-width="5"/>
  <path d="M55 60 L90 90" fill="none" stroke="#808080" stroke-width="8" stroke-linecap="round"/>
  <circle cx="70" cy="80" r="8" fill="#ffffff" stroke-width="9"/>
</svg>)svg";

TEST_F (PictureButtons, SvgButtonPicturesAreTheFrameworksRecolouringOfTheDrawing)
{
    struct Source
    {
        const char* name;
        const void* data;
        size_t size;
    };
    juce::Array<Source> sources { { "strokes", stroke_svg, std::strlen (stroke_svg) } };
    for (const auto* name : { EmbeddedResources::product_logo, EmbeddedResources::menu_icon,
                              EmbeddedResources::previous_icon, EmbeddedResources::next_icon })
    {
        const auto resource = EmbeddedResources::find (name);
        sources.add ({ name, resource.data, resource.size });
    }

    const auto off = colour_of ("rose"), on = colour_of ("tuerkis"), disabled = colour_of ("shade4");
    juce::Array<juce::Image> pictures;
    for (const auto& source : sources)
    {
        SCOPED_TRACE (source.name);
        SvgActionButton button (nullptr, source.data, source.size, false);
        button.off_clr.set_name ("rose");
        button.on_clr.set_name ("tuerkis");
        button.disabled_clr.set_name ("shade4");

        // A plain framework button with the drawing decoded anew and recoloured by the framework.
        juce::MemoryInputStream stream (source.data, source.size, false);
        const auto drawing = juce::Drawable::createFromImageDataStream (stream);
        ASSERT_NE (drawing, nullptr);
        // Each state needs its own copy, because replaceColour changes the drawable it is called
        // on.
        const auto copy_in = [&] (juce::Colour colour) {
            auto copy = drawing->createCopy();
            copy->replaceColour (juce::Colours::white, colour);
            return copy;
        };
        // The reference button's setImages takes normal, over, down and disabled, then the same
        // four for the on state. It copies the drawables it is given, so the temporaries may go.
        juce::DrawableButton plain ({}, juce::DrawableButton::ImageFitted);
        // Transparent backgrounds leave only the drawings to compare.
        plain.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        plain.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
        plain.setImages (copy_in (off).get(), copy_in (brightened (off)).get(), copy_in (brightened (on)).get(),
                         copy_in (disabled).get(), copy_in (on).get(), copy_in (brightened (on)).get(),
                         copy_in (brightened (off)).get(), copy_in (disabled).get());

        // The colour the state's picture takes.
        const auto state_colour = [&] (bool toggled, bool enabled, juce::Button::ButtonState mouse) {
            if (! enabled)
                return disabled;
            if (mouse == juce::Button::buttonNormal)
                return toggled ? on : off;
            if (mouse == juce::Button::buttonOver)
                return brightened (toggled ? on : off);
            return brightened (toggled ? off : on);
        };

        // The pictures made at the first size serve the others.
        for (const auto size : { juce::Point<int> (150, 110), { 61, 97 }, { 233, 58 } })
            for (const bool toggled : { false, true })
                for (const bool enabled : { true, false })
                    for (const auto mouse : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
                    {
                        SCOPED_TRACE (juce::String (size.x) + " x " + juce::String (size.y) + (toggled ? " on " : " off ")
                                      + state_name (mouse) + (enabled ? "" : " disabled"));
                        // Both buttons get the same size and states before each pair of snapshots.
                        for (juce::Button* b : { (juce::Button*) &button, (juce::Button*) &plain })
                        {
                            b->setSize (size.x, size.y);
                            b->setToggleState (toggled, juce::dontSendNotification);
                            b->setEnabled (enabled);
                            b->setState (mouse);
                        }
                        const auto ours = test::snapshot (button);
                        const auto expected = test::snapshot (plain);
                        int differing = 0;
                        for (int y = 0; y < ours.getHeight(); ++y)
                            for (int x = 0; x < ours.getWidth(); ++x)
                                differing += ours.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
                        // Every pixel must match the reference, at each size and in each state.
                        EXPECT_EQ (differing, 0);

                        if (size.x != 150)
                            continue;
                        // Thin lines at the smaller sizes have few pixels of the full colour.
                        EXPECT_GT (test::count_pixels (ours, state_colour (toggled, enabled, mouse)), 50);
                        if (! toggled && enabled && mouse == juce::Button::buttonNormal)
                            pictures.add (ours);
                    }
    }
    test::write_png (test::gallery (pictures), "svg_button_recoloured");
}

TEST_F (PictureButtons, SvgButtonsOfTheSameBytesShareTheDrawingAndOthersHaveTheirOwn)
{
    const std::string top = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100">
  <rect x="0" y="0" width="100" height="50" fill="#ffffff"/><rect x="0" y="50" width="100" height="50" fill="#000000"/></svg>)";
    const std::string bottom = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100">
  <rect x="0" y="0" width="100" height="50" fill="#000000"/><rect x="0" y="50" width="100" height="50" fill="#ffffff"/></svg>)";
    // Equal lengths let the second picture be copied over the first in the same buffer.
    ASSERT_EQ (top.size(), bottom.size());

    // One buffer, first holding one picture, then the other: the same address with other bytes.
    std::vector<char> buffer (top.begin(), top.end());
    auto first = std::make_unique<SvgActionButton> (nullptr, buffer.data(), buffer.size(), true);
    const std::string copy_of_top = top;
    SvgActionButton same (nullptr, copy_of_top.data(), copy_of_top.size(), true);
    // Overwriting the buffer after first is built must not change first's picture, as the
    // white_half checks below confirm.
    std::copy (bottom.begin(), bottom.end(), buffer.begin());
    SvgActionButton second (nullptr, buffer.data(), buffer.size(), true);

    // Sharing follows the bytes, not the address: equal bytes at another address share, and other
    // bytes at the same address do not.
    EXPECT_EQ (first->get_drawing(), same.get_drawing()) << "equal bytes elsewhere: one drawing";
    EXPECT_NE (first->get_drawing(), second.get_drawing());
    const auto off = colour_of ("symb_off");
    const auto white_half = [&] (SvgActionButton& button) {
        const auto image = test::painted (button, 60, 60);
        // White in the drawing turns symb_off while black stays black, so only the white half
        // shows the off colour. Both halves or neither give "neither".
        const bool upper = image.getPixelAt (30, 10) == off, lower = image.getPixelAt (30, 50) == off;
        return upper && ! lower ? "top" : lower && ! upper ? "bottom" : "neither";
    };
    EXPECT_STREQ (white_half (*first), "top");
    EXPECT_STREQ (white_half (same), "top");
    EXPECT_STREQ (white_half (second), "bottom");

    // With every button of a drawing gone, the same bytes are decoded anew.
    first.reset();
    // The buffer holds top again, at the address second was built from.
    std::copy (top.begin(), top.end(), buffer.begin());
    SvgActionButton again (nullptr, buffer.data(), buffer.size(), true);
    EXPECT_STREQ (white_half (again), "top");
    EXPECT_EQ (again.get_drawing(), same.get_drawing()) << "the other button of these bytes still lives";
}

TEST_F (PictureButtons, SvgButtonPressRunsOnClickFrameworkPressAfterClickThenThePressSignal)
{
    KETTRIMA_NEEDS_DISPLAY();
    auto button = svg_button (EmbeddedResources::next_icon);
    Receiver r;
    juce::StringArray calls;
    button->on_click.connect (&r, [&] (bool on, const juce::MouseEvent& e) {
        calls.add (juce::String ("on_click ") + (on ? "on" : "off") + (button->isDown() ? " down" : " up")
                   + (e.mods.isLeftButtonDown() ? " left" : ""));
    });
    button->after_click.connect (&r, [&] (bool on) { calls.add (juce::String ("after_click ") + (on ? "on" : "off") + (button->isDown() ? " down" : " up")); });
    button->_observer._on_mouse_down.connect (&r, [&] { calls.add ("_on_mouse_down"); });
    button->on_toggle_state_change.connect (&r, [&] (bool on) { calls.add (juce::String ("toggle state ") + (on ? "on" : "off")); });

    test::TestWindow window (*button, 40, 55);
    window.move_to ({ 20.0f, 27.0f });
    EXPECT_TRUE (calls.isEmpty()) << "only under the mouse: no state message";

    window.press ({ 20.0f, 27.0f });
    // The framework may tell an idle state while it gives the button the focus
    // first; from the press on the order is fixed.
    calls.removeRange (0, calls.indexOf ("on_click off up left"));
    // on_click sees the old state, with the button still up and the left button held. The toggle
    // message follows, then after_click sees the button down, and the mouse-down signal comes
    // last.
    EXPECT_EQ (calls.joinIntoString ("|"), "on_click off up left|toggle state off|after_click off down|_on_mouse_down");
    calls.clear();
    window.release ({ 20.0f, 27.0f });
    EXPECT_FALSE (button->getToggleState()) << "a click does not toggle it";
    EXPECT_FALSE (calls.contains ("toggle state on"));

    calls.clear();
    // The synchronous notification adds the toggle message at once, before the mouse leaves.
    button->setToggleState (true, juce::sendNotificationSync);
    window.move_to ({ 200.0f, 200.0f });
    EXPECT_EQ (calls.joinIntoString ("|"), "toggle state on") << "leaving: idle again";
}

TEST_F (PictureButtons, SvgButtonWithoutADrawingShowsOnlyItsFrame)
{
    const char junk[] = "not a picture";
    SvgActionButton button (nullptr, junk, sizeof (junk), false);
    EXPECT_EQ (button.get_drawing(), nullptr);
    // update_image is still called with no drawing, and painting then leaves all 1600 pixels
    // transparent.
    button.update_image();
    const auto image = test::painted (button, 40, 40);
    EXPECT_EQ (test::count_pixels (image, juce::Colour (0)), 40 * 40);
}

TEST_F (PictureButtons, TheEditorsIconsInTheirButtons)
{
    struct Icon
    {
        const char* name;
        int width, height;
    };
    const Icon icons[] = { { EmbeddedResources::product_logo, 168, 100 },
                           { EmbeddedResources::menu_icon, 40, 40 },
                           { EmbeddedResources::previous_icon, 30, 40 },
                           { EmbeddedResources::next_icon, 30, 40 } };
    juce::Array<juce::Image> pictures;
    for (const auto& icon : icons)
    {
        SCOPED_TRACE (icon.name);
        auto button = svg_button (icon.name);
        ASSERT_NE (button->get_drawing(), nullptr);
        button->setSize (icon.width, icon.height);
        for (const auto mouse : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
        {
            button->setState (mouse);
            const auto image = test::snapshot (*button);
            // No colour names are set, so the buttons use the default symb_off and symb_on
            // colours.
            const auto expected = mouse == juce::Button::buttonNormal ? colour_of ("symb_off")
                                  : mouse == juce::Button::buttonOver ? brightened (colour_of ("symb_off"))
                                                                      : brightened (colour_of ("symb_on"));
            // More than a fortieth of the area must be the state colour; for the 40 x 40 menu icon
            // that is more than 40 pixels.
            EXPECT_GT (test::count_pixels (image, expected), icon.width * icon.height / 40) << state_name (mouse);
            // No pure white may remain, so every white part of the icon was recoloured.
            EXPECT_EQ (test::count_pixels (image, juce::Colours::white), 0);
            pictures.add (image);
        }
    }
    test::write_png (test::gallery (pictures), "svg_button_icons");
}
} // namespace ormo
