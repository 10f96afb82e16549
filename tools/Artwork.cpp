// Draws the editor's logos with the framework's graphics and the embedded font:
//
//   kettrima_artwork <folder>
//
// writes into the folder
//   quilmora_logo.png  981 x 193   the maker's logo: a ring crossed by a quill, "Quilmora"
//   tarvo_logo.png     1264 x 640  the publisher's logo: "TARVO" over a rule
//   kettrima_logo.svg  504 x 300   the product logo: a kick's wave over "Kettrima", in white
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
    ok = folder.getChildFile ("kettrima_logo.svg").replaceWithText (product_logo_svg (face), false, false, "\n") && ok;
    if (! ok)
    {
        std::fprintf (stderr, "cannot write the artwork into %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }
    return 0;
}
