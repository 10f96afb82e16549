// Draws the editor's logos with the framework's graphics and the embedded font:
//
//   kettrima_artwork <folder>
//
// writes into the folder
//   quilmora_logo.png  981 x 193   the maker's logo: a ring crossed by a quill, "Quilmora"
//   tarvo_logo.png     1264 x 640  the publisher's logo: "TARVO" over a rule
//   kettrima_logo.svg  504 x 300   the product logo: a kick's wave over "Kettrima", in white
// and the pictures of the image-based slider styles (layers of the layered-image
// style, pictures of the image fader), each on a transparent ground unless said:
//   knob_ring.png      50 x 50     a white ring and a white dot in its centre
//   layer_disc.png     500 x 500   a shaded sphere, opaque inside radius 240
//   layer_needle.png   500 x 500   a light needle from the centre straight up, on a hub
//   layer_rings.png    500 x 500   concentric rings from gold to lilac
//   layer_petals.png   500 x 500   eight translucent lilac petals about the centre
//   layer_rays.png     500 x 500   twenty-four gold rays from the centre
//   fader_hills.png    1024 x 699  opaque: hills under a dusk sky with a gold sun
//   fader_wave.png     663 x 232   a kick's wave, filled, fading out to the right
//
// The output is committed in src/resources; run the tool again after changing it.
// The product logo is all opaque white (#ffffff), the colour the editor's picture
// buttons replace by their state colours; its lettering is the font's glyph outlines.

#include "ui/EmbeddedResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>

namespace
{
using namespace juce;

const Colour light { 0xffeeeeee };
const Colour gold { 0xffe3c37c };
const Colour lilac { 0xff989ffa };
const Colour deep_lilac { 0xff363e9b };

/** The text's glyph outlines in the embedded face at its origin; extra spacing
    between letters as a share of the height. */
Path text_outline (const Typeface::Ptr& face, const String& text, float height, float spacing)
{
    Font font (face);
    font.setHeight (height);
    font.setExtraKerningFactor (spacing);
    GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    Path path;
    glyphs.createPath (path);
    return path;
}

/** The text's outlines spaced out so that its ink spans left to right, on the baseline. */
Path text_spanning (const Typeface::Ptr& face, const String& text, float height, float left, float right, float baseline)
{
    const auto tight = text_outline (face, text, height, 0.0f).getBounds().getWidth();
    const auto spacing = (right - left - tight) / (height * (float) (text.length() - 1));
    auto path = text_outline (face, text, height, spacing);
    const auto ink = path.getBounds();
    path.applyTransform (AffineTransform::translation (left - ink.getX(), baseline));
    return path;
}

/** Clears the image where the shape lies (the shape's coverage removes that much). */
void erase (Image& image, const Path& shape)
{
    Image mask (Image::SingleChannel, image.getWidth(), image.getHeight(), true);
    {
        Graphics g (mask);
        g.setColour (Colours::white);
        g.fillPath (shape);
    }
    Image::BitmapData pixels (image, Image::BitmapData::readWrite);
    Image::BitmapData coverage (mask, Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto keep = 1.0f - coverage.getPixelColour (x, y).getFloatAlpha();
            pixels.setPixelColour (x, y, pixels.getPixelColour (x, y).withMultipliedAlpha (keep));
        }
}

/** A quill from its tip to the end of its shaft: two vanes either side of a hairline. */
Path quill (Point<float> tip, Point<float> end, float width)
{
    const auto axis = end - tip;
    const auto length = axis.getDistanceFromOrigin();
    const auto along = axis / length;
    const Point<float> across { -along.y, along.x };
    const auto at = [&] (float t, float side) { return tip + along * (t * length) + across * side; };

    const float gap = width * 0.06f;
    Path path;
    for (const float side : { 1.0f, -1.0f })
    {
        path.startNewSubPath (at (0.0f, side * gap));
        path.cubicTo (at (0.18f, side * width * 0.55f), at (0.55f, side * width * 0.62f), at (0.80f, side * gap));
        path.closeSubPath();
    }
    // The shaft beyond the vanes, tapering to the nib.
    path.startNewSubPath (at (0.78f, gap * 1.2f));
    path.lineTo (at (1.0f, 0.0f));
    path.lineTo (at (0.78f, -gap * 1.2f));
    path.closeSubPath();
    return path;
}

Image maker_logo (const Typeface::Ptr& face)
{
    Image image (Image::ARGB, 981, 193, true);

    // The word's capitals are centred on the emblem; emblem and word together are
    // centred in the picture.
    const float height = 176.0f;
    auto word = text_outline (face, "Quilmora", height, 0.05f);
    const float radius = 70.0f, ring_width = 13.0f;
    const float emblem_left = -radius - ring_width / 2.0f, emblem_right = 80.0f, gap = 56.0f;
    const auto ink = word.getBounds();
    const float group = emblem_right - emblem_left + gap + ink.getWidth();
    const Point<float> centre { (981.0f - group) / 2.0f - emblem_left, 96.5f };
    word.applyTransform (AffineTransform::translation (centre.x + emblem_right + gap - ink.getX(), centre.y + 0.35f * height));

    {
        Graphics g (image);
        Path ring;
        ring.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
        g.setColour (light);
        g.strokePath (ring, PathStrokeType (ring_width));
    }

    // The quill crosses the ring like the tail of a Q; the ring gives way around it.
    const auto feather = quill (centre + Point<float> (-34.0f, -46.0f), centre + Point<float> (80.0f, 82.0f), 46.0f);
    Path halo;
    PathStrokeType (16.0f, PathStrokeType::curved, PathStrokeType::rounded).createStrokedPath (halo, feather);
    halo.addPath (feather);
    erase (image, halo);
    {
        Graphics g (image);
        g.setColour (gold);
        g.fillPath (feather);
        g.setColour (light);
        g.fillPath (word);
        g.strokePath (word, PathStrokeType (2.5f, PathStrokeType::curved));
    }
    return image;
}

Image publisher_logo (const Typeface::Ptr& face)
{
    Image image (Image::ARGB, 1264, 640, true);
    Graphics g (image);

    const auto word = text_spanning (face, "TARVO", 330.0f, 130.0f, 1134.0f, 372.0f);
    g.setColour (light);
    g.fillPath (word);
    g.strokePath (word, PathStrokeType (13.0f, PathStrokeType::mitered));

    // A rule as wide as the word, split by a short gold bar.
    const auto inked = word.getBounds();
    const float y = 452.0f, thick = 14.0f;
    const float bar = 124.0f, gap = 20.0f;
    const float mid = inked.getCentreX();
    const float left_end = mid - bar / 2.0f - gap;
    const float right_start = mid + bar / 2.0f + gap;
    g.fillRoundedRectangle (inked.getX(), y, left_end - inked.getX(), thick, thick / 2.0f);
    g.fillRoundedRectangle (right_start, y, inked.getRight() - right_start, thick, thick / 2.0f);
    g.setColour (gold);
    g.fillRoundedRectangle (mid - bar / 2.0f, y - 5.0f, bar, thick + 10.0f, (thick + 10.0f) / 2.0f);
    return image;
}

/** A number for SVG path data: at most two decimals, no trailing zeros. */
String number (float value)
{
    auto text = String (std::round (value * 100.0f) / 100.0f, 2);
    if (text.contains ("."))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text == "-0" ? String ("0") : text;
}

/** SVG path data with absolute commands. */
String svg_path_data (const Path& path)
{
    String d;
    Path::Iterator it (path);
    const auto point = [] (float x, float y) { return number (x) + " " + number (y); };
    while (it.next())
    {
        switch (it.elementType)
        {
            case Path::Iterator::startNewSubPath: d << "M" << point (it.x1, it.y1); break;
            case Path::Iterator::lineTo: d << "L" << point (it.x1, it.y1); break;
            case Path::Iterator::quadraticTo: d << "Q" << point (it.x1, it.y1) << " " << point (it.x2, it.y2); break;
            case Path::Iterator::cubicTo: d << "C" << point (it.x1, it.y1) << " " << point (it.x2, it.y2) << " " << point (it.x3, it.y3); break;
            case Path::Iterator::closePath: d << "Z"; break;
        }
    }
    return d;
}

/** One kick: a sine whose pitch falls from a click to its note under a fast attack
    and a long decay, from x0 to x1 around the centre line y, at most amplitude high. */
Path kick_wave (float x0, float x1, float y, float amplitude)
{
    Path path;
    const int steps = 160;
    double phase = 0.0;
    for (int i = 0; i <= steps; ++i)
    {
        const double t = (double) i / steps;
        const double cycles_per_unit = 3.2 + 14.0 * std::exp (-9.0 * t);
        const double envelope = (1.0 - std::exp (-70.0 * t)) * std::exp (-2.6 * t);
        const auto px = x0 + (x1 - x0) * (float) t;
        const auto py = y - amplitude * (float) (envelope * std::sin (phase));
        if (i == 0)
            path.startNewSubPath (px, py);
        else
            path.lineTo (px, py);
        phase += 2.0 * MathConstants<double>::pi * cycles_per_unit / steps;
    }
    return path;
}

Image knob_ring()
{
    Image image (Image::ARGB, 50, 50, true);
    Graphics g (image);
    g.setColour (Colours::white);
    g.drawEllipse (5.0f, 5.0f, 40.0f, 40.0f, 4.0f);
    g.fillEllipse (19.0f, 19.0f, 12.0f, 12.0f);
    return image;
}

Image layer_disc()
{
    Image image (Image::ARGB, 500, 500, true);
    Graphics g (image);
    ColourGradient shade (Colour (0xfff4f0ff), 190.0f, 170.0f, deep_lilac.darker (0.6f), 250.0f + 170.0f, 250.0f + 170.0f, true);
    shade.addColour (0.45, lilac);
    g.setGradientFill (shade);
    g.fillEllipse (10.0f, 10.0f, 480.0f, 480.0f);
    return image;
}

Image layer_needle()
{
    Image image (Image::ARGB, 500, 500, true);
    Graphics g (image);
    Path needle;
    needle.startNewSubPath (236.0f, 250.0f);
    needle.lineTo (246.0f, 12.0f);
    needle.quadraticTo (250.0f, 4.0f, 254.0f, 12.0f);
    needle.lineTo (264.0f, 250.0f);
    needle.closeSubPath();
    g.setColour (light);
    g.fillPath (needle);
    g.setColour (gold);
    g.fillEllipse (214.0f, 214.0f, 72.0f, 72.0f);
    g.setColour (deep_lilac);
    g.fillEllipse (238.0f, 238.0f, 24.0f, 24.0f);
    return image;
}

Image layer_rings()
{
    Image image (Image::ARGB, 500, 500, true);
    Graphics g (image);
    const int rings = 12;
    for (int i = 0; i < rings; ++i)
    {
        const float t = (float) i / (float) (rings - 1);
        const float r = 26.0f + 19.0f * (float) i;
        g.setColour (gold.interpolatedWith (lilac, t));
        g.drawEllipse (250.0f - r, 250.0f - r, 2.0f * r, 2.0f * r, 3.0f + 6.0f * (1.0f - t));
    }
    return image;
}

Image layer_petals()
{
    Image image (Image::ARGB, 500, 500, true);
    Graphics g (image);
    for (int i = 0; i < 8; ++i)
    {
        Path petal;
        petal.startNewSubPath (250.0f, 250.0f);
        petal.cubicTo (180.0f, 170.0f, 200.0f, 40.0f, 250.0f, 20.0f);
        petal.cubicTo (300.0f, 40.0f, 320.0f, 170.0f, 250.0f, 250.0f);
        petal.closeSubPath();
        petal.applyTransform (AffineTransform::rotation (MathConstants<float>::twoPi * (float) i / 8.0f, 250.0f, 250.0f));
        g.setColour (lilac.withAlpha (0.55f));
        g.fillPath (petal);
        g.setColour (light.withAlpha (0.8f));
        g.strokePath (petal, PathStrokeType (2.0f));
    }
    g.setColour (gold);
    g.fillEllipse (228.0f, 228.0f, 44.0f, 44.0f);
    return image;
}

Image layer_rays()
{
    Image image (Image::ARGB, 500, 500, true);
    Graphics g (image);
    for (int i = 0; i < 24; ++i)
    {
        const float a = MathConstants<float>::twoPi * (float) i / 24.0f;
        const float inner = i % 2 == 0 ? 40.0f : 90.0f;
        Path ray;
        ray.addLineSegment ({ 250.0f, 250.0f - inner, 250.0f, 12.0f }, i % 2 == 0 ? 9.0f : 5.0f);
        ray.applyTransform (AffineTransform::rotation (a, 250.0f, 250.0f));
        g.setColour (gold.withAlpha (i % 2 == 0 ? 1.0f : 0.6f));
        g.fillPath (ray);
    }
    return image;
}

/** A ridge of hills across the picture: a sum of slow waves around the height y. */
Path hills (float width, float height, float y, float amplitude, float phase)
{
    Path path;
    path.startNewSubPath (0.0f, height);
    for (int x = 0; x <= (int) width; x += 4)
    {
        const auto fx = (float) x / width;
        const auto wave = std::sin (fx * 7.0f + phase) * 0.6f + std::sin (fx * 17.0f + phase * 2.3f) * 0.3f
                          + std::sin (fx * 41.0f + phase * 0.7f) * 0.1f;
        path.lineTo ((float) x, y - amplitude * wave);
    }
    path.lineTo (width, height);
    path.closeSubPath();
    return path;
}

Image fader_hills()
{
    const float w = 1024.0f, h = 699.0f;
    Image image (Image::ARGB, 1024, 699, true);
    Graphics g (image);
    ColourGradient sky (Colour (0xff1a1c3a), 0.0f, 0.0f, Colour (0xffd89a6a), 0.0f, h * 0.62f, false);
    sky.addColour (0.55, Colour (0xff6a5a9a));
    g.setGradientFill (sky);
    g.fillAll();
    g.setColour (gold);
    g.fillEllipse (640.0f, 250.0f, 150.0f, 150.0f);

    const Colour ridges[] = { Colour (0xff5a5fb0), Colour (0xff3d4290), Colour (0xff2a2d68), Colour (0xff17183a) };
    for (int i = 0; i < 4; ++i)
    {
        g.setColour (ridges[i]);
        g.fillPath (hills (w, h, 360.0f + 95.0f * (float) i, 60.0f - 8.0f * (float) i, 1.3f * (float) i));
    }
    return image;
}

Image fader_wave()
{
    const float w = 663.0f, h = 232.0f;
    Image image (Image::ARGB, 663, 232, true);
    Graphics g (image);
    // The wave's outline closed along its centre line, then filled and stroked.
    auto wave = kick_wave (10.0f, w - 10.0f, h / 2.0f, h / 2.0f - 12.0f);
    auto area = wave;
    area.lineTo (w - 10.0f, h / 2.0f);
    area.lineTo (10.0f, h / 2.0f);
    area.closeSubPath();
    g.setGradientFill (ColourGradient (lilac.withAlpha (0.8f), 0.0f, 0.0f, lilac.withAlpha (0.0f), w, 0.0f, false));
    g.fillPath (area);
    g.setGradientFill (ColourGradient (light, 0.0f, 0.0f, light.withAlpha (0.15f), w, 0.0f, false));
    g.strokePath (wave, PathStrokeType (4.0f, PathStrokeType::curved, PathStrokeType::rounded));
    return image;
}

String product_logo_svg (const Typeface::Ptr& face)
{
    const auto word = text_spanning (face, "Kettrima", 122.0f, 30.0f, 474.0f, 272.0f);
    const auto inked = word.getBounds();

    const auto wave = kick_wave (inked.getX() + 4.0f, inked.getRight() - 4.0f, 86.0f, 62.0f);

    String svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 504 300\" width=\"504\" height=\"300\">\n"
        << "  <path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"7\" stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\""
        << svg_path_data (wave) << "\"/>\n"
        << "  <path fill=\"#ffffff\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linejoin=\"round\" d=\""
        << svg_path_data (word) << "\"/>\n"
        << "</svg>\n";
    return svg;
}

bool write_png (const Image& image, const File& file)
{
    file.deleteFile();
    FileOutputStream stream (file);
    PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream) && (stream.flush(), stream.getStatus().wasOk());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: kettrima_artwork <folder>\n");
        return 2;
    }
    ScopedJuceInitialiser_GUI gui;
    const File folder (File::getCurrentWorkingDirectory().getChildFile (String::fromUTF8 (argv[1])));
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto face = ormo::EmbeddedResources::create_default_typeface();
    bool ok = write_png (maker_logo (face), folder.getChildFile ("quilmora_logo.png"));
    ok = write_png (publisher_logo (face), folder.getChildFile ("tarvo_logo.png")) && ok;
    const struct
    {
        const char* name;
        Image (*draw)();
    } pictures[] = { { "knob_ring.png", knob_ring },         { "layer_disc.png", layer_disc },   { "layer_needle.png", layer_needle },
                     { "layer_rings.png", layer_rings },     { "layer_petals.png", layer_petals }, { "layer_rays.png", layer_rays },
                     { "fader_hills.png", fader_hills },     { "fader_wave.png", fader_wave } };
    for (const auto& p : pictures)
        ok = write_png (p.draw(), folder.getChildFile (p.name)) && ok;
    ok = folder.getChildFile ("kettrima_logo.svg").replaceWithText (product_logo_svg (face), false, false, "\n") && ok;
    if (! ok)
    {
        std::fprintf (stderr, "cannot write the artwork into %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }
    return 0;
}
