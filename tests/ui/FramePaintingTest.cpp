/*
 * Paints a 100 × 40 element in each frame style and checks chosen pixels against expected colours,
 * within 3 per channel. The Frames fixture builds a parent and a child element, sets gold as the
 * frame colour and shade3 as the back, and applies each case's named floats and strings. It then
 * snapshots the child and draws every case into one sheet, which is written as a PNG. Block cases
 * cover the header band's switch, height and alpha, and a greyed-out parent. Debug cases turn on
 * class-wide outline flags that TearDown resets, and two plain tests check DesaturateEffect's
 * integer grey.
 */
#include "UiTestHelpers.h"
#include "support/UiHarness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ormo;
using test::TestElement;

namespace
{
// gold and shade3 stand for the colours the kit gives the names set in paint, so the probes can
// name them.
const juce::Colour gold (0xffe3c37c);
const juce::Colour shade3 (0xff3d3d3d);
// Fully transparent: the value expected where nothing is drawn.
const juce::Colour none (0x00000000);
const juce::Colour black (0xff000000);
// The band colour expected when the parent is greyed out.
const juce::Colour frame_red (0xffff0000);

struct Probe
{
    int x, y;
    juce::Colour expected;
};

// One row of the sheet: the named parameters to set, the pixels to probe, and whether the parent
// is greyed out.
struct FrameCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> floats;
    std::vector<std::pair<const char*, const char*>> strings;
    std::vector<Probe> probes;
    bool greyed_out_parent = false;
};

// Compares channel by channel, alpha included; a difference equal to the tolerance still passes,
// for example 128 against 131 with tolerance 3.
bool frame_colour_near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** Frames are drawn on a 100 × 40 element in gold, the block's back in shade3. */
class Frames : public ::testing::Test
{
protected:
    void SetUp() override { test::read_embedded_colours(); }
    void TearDown() override
    {
        Layoutable::_debug_draw_outer_borders = false;
        Layoutable::_debug_draw_inner_borders = false;
    }

    // Both elements are local, so each case starts from fresh defaults; the element fills its
    // parent, so the snapshot should be exactly 100 × 40.
    juce::Image paint (const FrameCase& c)
    {
        TestElement parent, element;
        parent.setBounds (0, 0, 100, 40);
        parent._greyed_out = c.greyed_out_parent;
        parent.add_child (element, true);
        element.setBounds (0, 0, 100, 40);
        element._named_strings.set ("frame_clr", "gold");
        element._named_strings.set ("frame_back_clr", "shade3");
        // set returns false for an unknown name, which fails the case instead of silently drawing
        // with defaults.
        for (const auto& [name, value] : c.floats)
            EXPECT_TRUE (element._named_floats.set (name, value)) << name;
        for (const auto& [name, value] : c.strings)
            EXPECT_TRUE (element._named_strings.set (name, value)) << name;
        return test::snapshot (element);
    }

    void check (const std::vector<FrameCase>& cases, const juce::String& picture)
    {
        // All cases side by side in one picture to look at.
        juce::Image sheet (juce::Image::ARGB, 110, 50 * (int) cases.size(), true);
        juce::Graphics sheet_g (sheet);
        sheet_g.fillAll (juce::Colours::white);

        // Each case gets a 50-pixel row and a 5-pixel inset, which is why the sheet is 110 wide
        // and 50 per case tall.
        int row = 0;
        for (const auto& c : cases)
        {
            const auto image = paint (c);
            // A failed ASSERT returns from check, so the probes never read outside the image and
            // the remaining cases are skipped.
            ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 100, 40));
            sheet_g.drawImageAt (image, 5, 5 + 50 * row++);
            for (const auto& p : c.probes)
            {
                const auto actual = image.getPixelAt (p.x, p.y);
                EXPECT_TRUE (frame_colour_near (actual, p.expected, 3))
                    << c.name << " at (" << p.x << ", " << p.y << "): " << actual.toDisplayString (true) << " expected "
                    << p.expected.toDisplayString (true);
            }
        }
        test::write_png (sheet, picture);
    }
};

// Gold at the given alpha blended over shade3; 0.5 is the default header_alpha.
juce::Colour band_over_back (float alpha) { return shade3.overlaidWith (gold.withAlpha (alpha)); }
} // namespace

TEST_F (Frames, EachTypeDrawsItsShape)
{
    // Oval leaves the corners clear unless round_corners is 0. Inner draws black edges, half-gold
    // at the bottom and right. Flat outlines in gold around a clear centre, and fill covers
    // everything. An unknown type, differing only in case, draws nothing, as does no type at all.
    check ({
               { "oval", {}, { { "frame_type", "oval" } }, { { 50, 20, gold }, { 2, 20, gold }, { 0, 0, none }, { 99, 39, none }, { 20, 0, gold } } },
               { "oval square", { { "round_corners", 0.0f } }, { { "frame_type", "oval" } }, { { 0, 0, gold }, { 99, 39, gold } } },
               { "inner",
                 {},
                 { { "frame_type", "inner" } },
                 { { 50, 0, black }, { 0, 20, black }, { 50, 38, black }, { 98, 20, black }, { 50, 20, none },
                   { 50, 39, black.interpolatedWith (gold, 0.5f) }, { 99, 20, black.interpolatedWith (gold, 0.5f) } } },
               { "flat", {}, { { "frame_type", "flat" } }, { { 50, 0, gold }, { 0, 20, gold }, { 99, 20, gold }, { 50, 39, gold }, { 50, 20, none }, { 1, 1, none } } },
               // Corner size 0.05 × 40 = 2 and thickness 1 whatever the settings say.
               { "round",
                 { { "round_corners", 5.0f }, { "frame_thick", 6.0f } },
                 { { "frame_type", "round" } },
                 { { 50, 0, gold.withAlpha ((juce::uint8) 128) }, { 50, 1, none }, { 50, 20, none }, { 0, 20, gold.withAlpha ((juce::uint8) 128) } } },
               { "fill", {}, { { "frame_type", "fill" } }, { { 0, 0, gold }, { 50, 20, gold }, { 99, 39, gold } } },
               { "unknown", {}, { { "frame_type", "Oval" } }, { { 50, 20, none }, { 0, 0, none } } },
               { "none", {}, {}, { { 50, 20, none }, { 0, 0, none } } },
           },
           "frames_types");
}

TEST_F (Frames, BlockWithHeaderBand)
{
    // Row 5 staying in the back colour shows the band sits at the bottom.
    const Probe inside_top { 50, 5, shade3 };
    // with_header 0.5 gives no band while 0.51 does. With header_h 0.25 of 40 pixels, rows 31 and
    // 35 are in the band and row 28 is not. header_alpha is held to 0..1: 1.5 gives pure gold,
    // −0.2 leaves the back, and 0.2 gives alpha 51, which is 0.2 × 255.
    check ({
               { "block", {}, { { "frame_type", "block" } }, { { 50, 20, shade3 }, { 50, 35, shade3 }, { 50, 0, band_over_back (0.5f) } } },
               { "switch 0.5", { { "with_header", 0.5f }, { "header_h", 0.25f } }, { { "frame_type", "block" } }, { { 50, 35, shade3 } } },
               { "band", { { "with_header", 0.51f }, { "header_h", 0.25f } }, { { "frame_type", "block" } }, { { 50, 35, band_over_back (0.5f) }, { 50, 31, band_over_back (0.5f) }, { 50, 28, shade3 }, inside_top } },
               { "band h 0", { { "with_header", 1.0f }, { "header_h", 0.0f } }, { { "frame_type", "block" } }, { { 50, 38, shade3 }, { 50, 20, shade3 } } },
               { "band h 1", { { "with_header", 1.0f }, { "header_h", 1.0f } }, { { "frame_type", "block" } }, { { 50, 5, band_over_back (0.5f) }, { 50, 35, band_over_back (0.5f) } } },
               { "alpha 1.5", { { "with_header", 1.0f }, { "header_h", 0.25f }, { "header_alpha", 1.5f } }, { { "frame_type", "block" } }, { { 50, 35, gold }, inside_top } },
               { "alpha -0.2", { { "with_header", 1.0f }, { "header_h", 0.25f }, { "header_alpha", -0.2f } }, { { "frame_type", "block" } }, { { 50, 35, shade3 } } },
               { "alpha 0.2", { { "with_header", 1.0f }, { "header_h", 0.25f }, { "header_alpha", 0.2f } }, { { "frame_type", "block" } }, { { 50, 35, shade3.overlaidWith (gold.withAlpha ((juce::uint8) 51)) } } },
               // A greyed-out ancestor: the band takes the disabled header colour as it is (undefined: red).
               { "greyed out", { { "with_header", 1.0f }, { "header_h", 0.25f } }, { { "frame_type", "block" } }, { { 50, 35, frame_red }, inside_top }, true },
               { "thick outline", { { "frame_thick", 4.0f } }, { { "frame_type", "block" } }, { { 50, 1, gold }, { 50, 3, shade3 } } },
               { "back colour", {}, { { "frame_type", "block" }, { "frame_back_clr", "lila_soft" } }, { { 50, 20, juce::Colour (0xff989ffa) } } },
           },
           "frames_block");
}

// With no frame set, the outer outline shows at the left edge. Inner outlines are drawn over it at
// the edges, and a fill frame paints over both.
TEST_F (Frames, DebugOutlinesUnderTheFrame)
{
    Layoutable::_debug_draw_outer_borders = true;
    check ({ { "outer", {}, {}, { { 0, 20, juce::Colour (0xff008000) }, { 50, 20, none } } } }, "frames_debug_outer");
    Layoutable::_debug_draw_inner_borders = true;
    check ({ { "both", {}, {}, { { 0, 20, juce::Colour (0xffffff00) }, { 99, 39, juce::Colour (0xffffff00) } } },
             { "under fill", {}, { { "frame_type", "fill" } }, { { 0, 20, gold } } } },
           "frames_debug_inner");
}

TEST (DesaturateEffect, IntegerGreyOfEachPixel)
{
    struct Case
    {
        juce::uint32 b, g, r, a, grey;
    };
    // The first case traced: 150 · 255 = 38250, / 384 = 99, · 128 + 127 = 12799, >> 8 = 49.
    const Case cases[] = {
        { 100, 50, 0, 128, 49 }, // (((150 · 255) / 384) · 128 + 127) >> 8
        { 100, 50, 0, 0, 50 },
        { 200, 100, 30, 255, 110 },
        { 2, 2, 1, 1, 2 },
        { 254, 254, 254, 254, 253 }, // the integer steps lose one
    };
    for (const auto& c : cases)
        EXPECT_EQ (DesaturateEffect::grey_of_argb (c.b, c.g, c.r, c.a), c.grey) << c.b << " " << c.g << " " << c.r << " " << c.a;

    // Through the effect itself, on the bytes of a premultiplied image.
    juce::Image image (juce::Image::ARGB, 2, 1, true);
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (0, 0))->setARGB (128, 0, 50, 100);
        reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (1, 0))->setARGB (255, 30, 100, 200);
    }
    juce::Image target (juce::Image::ARGB, 2, 1, true);
    juce::Graphics g (target);
    DesaturateEffect effect;
    // applyEffect greys the source image in place: alpha stays 128 and each colour channel becomes
    // 49, and the target shows 110 (0x6e) in every channel.
    effect.applyEffect (image, g, 1.0f, 1.0f);

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto* p0 = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (0, 0));
    const auto* p1 = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (1, 0));
    EXPECT_EQ (p0->getAlpha(), 128);
    EXPECT_EQ (p0->getRed(), 49);
    EXPECT_EQ (p0->getGreen(), 49);
    EXPECT_EQ (p0->getBlue(), 49);
    EXPECT_EQ (p1->getRed(), 110);
    EXPECT_EQ (target.getPixelAt (1, 0), juce::Colour (0xff6e6e6e));

    // An RGB image holding the same 30, 100, 200 pixel also turns to 110, so the effect handles a
    // format without alpha.
    juce::Image rgb (juce::Image::RGB, 1, 1, true);
    rgb.setPixelAt (0, 0, juce::Colour (0xff1e64c8));
    effect.applyEffect (rgb, g, 1.0f, 1.0f);
    EXPECT_EQ (rgb.getPixelAt (0, 0), juce::Colour (0xff6e6e6e));
}

// Opaque red through the effect comes out as 0x55 in each channel, a third of 255.
TEST (DesaturateEffect, GreysAComponentWithItsOpacity)
{
    struct Red : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xffff0000)); }
    } component;
    component.setBounds (0, 0, 20, 10);
    DesaturateEffect effect;
    component.setComponentEffect (&effect);

    const auto image = test::snapshot (component);
    test::write_png (image, "desaturate_red");
    EXPECT_EQ (image.getPixelAt (10, 5), juce::Colour (0xff555555));
    // Detaches the effect first, because it is declared after the component and is destroyed
    // before it.
    component.setComponentEffect (nullptr);
}
