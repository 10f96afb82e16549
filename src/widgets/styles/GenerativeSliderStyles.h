#pragma once

#include "ui/NamedColour.h"
#include "widgets/styles/ISliderStyle.h"

namespace ormo
{
/** The polynomial cosine and sine of the spiral and rose styles, t in turns:
    close to cos (2 pi t) and sin (2 pi t) without the library's trigonometry. */
float fast_cos_turns (float t) noexcept;
float fast_sin_turns (float t) noexcept;

/** The base of the ten generative styles: a figure drawn from the value and the
    modulated value inside a circle filled in `back`, in a square drawing area
    centred in the slider with a margin of 2.5 % of its shorter side. They show no
    selection and no disabled look; each leaves the graphics state as it found it. */
class GenerativeSliderStyle : public ISliderStyle
{
public:
    /** Paints with the value as both values. */
    void paint_slider (juce::Graphics& g, float value01, SliderWidget& slider) override;
    /** Fills the circle in back, then the figure. */
    void paint_slider (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    /** The square drawing area; the taller-than-wide flag is left alone. */
    void resized (juce::Slider& slider, juce::Rectangle<float> const& bounds) override;
    /** The style's numbers in their table's order, then its colours. */
    void add_named_parameters (Layoutable& element) override;

    NamedColour back { "invisible" };

protected:
    virtual void _add_floats (Layoutable& element) = 0;
    virtual void _add_colours (Layoutable& element);
    virtual void _paint_background (juce::Graphics& g);
    virtual void _paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider) = 0;

    /** Centre and the inner square (side 0.92 W, centred) of the drawing area. */
    juce::Point<float> _centre() const { return drawing_rect.getCentre(); }
    juce::Rectangle<float> _inner_square() const;
};

/** "clr_dot": a dot whose size and alpha follow the modulated value, and a ring
    whose size follows the value (in black where it lies inside the dot). */
class ColourDotStyle : public GenerativeSliderStyle
{
public:
    juce::String get_style_name() override { return "clr_dot"; }
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<ColourDotStyle> (*this); }

    float ring_thick = 0.04f;
    float min_r = 0.15f;
    float alpha0 = 1.0f;
    float alpha1 = 1.0f;

protected:
    void _add_floats (Layoutable& element) override;
    void _paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
};

/** "moire_lines": a grating of vertical lines and a second one turned by an angle
    that follows the modulated value (unturned at 0.5), inside the inner circle. */
class MoireLinesStyle : public GenerativeSliderStyle
{
public:
    juce::String get_style_name() override { return "moire_lines"; }
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<MoireLinesStyle> (*this); }

    float n_lines = 8.0f;
    float line_thick = 0.04f;

protected:
    void _add_floats (Layoutable& element) override;
    void _paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
};

/** "spiral": a spiral from the centre whose length and phase follow the modulated
    value, in a ring. */
class SpiralStyle : public GenerativeSliderStyle
{
public:
    juce::String get_style_name() override { return "spiral"; }
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<SpiralStyle> (*this); }

    /** The spiral's path at the modulated value (its first point is the centre). */
    juce::Path spiral (float m) const;

    float n_circles = 8.0f;
    float n_points = 100.0f;
    float line_thick = 0.02f;

protected:
    void _add_floats (Layoutable& element) override;
    void _paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
};

/** "star": an eight-point outline from an octagon (0) through a cross of four
    spokes (0.5) to a star (1), turning with the modulated value. */
class StarStyle : public GenerativeSliderStyle
{
public:
    juce::String get_style_name() override { return "star"; }
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<StarStyle> (*this); }

    float line_thick = 0.02f;
    /** Offsets of the inner points as shares of the radius at 0 and at 1. */
    const float inner_at_0 = -0.707f;
    const float inner_at_1 = 0.707f;

protected:
    void _add_floats (Layoutable& element) override;
    void _paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
};

/** "spread": two circle outlines that move apart with the modulated value. */
class SpreadStyle : public GenerativeSliderStyle
{
public:
    juce::String get_style_name() override { return "spread"; }
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<SpreadStyle> (*this); }

    float line_thick = 0.02f;
    float radius = 0.7f;

protected:
    void _add_floats (Layoutable& element) override;
    void _paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
};

/** "rose": a rose curve whose petal factor follows the modulated value. */
class RoseStyle : public GenerativeSliderStyle
{
public:
    juce::String get_style_name() override { return "rose"; }
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<RoseStyle> (*this); }

    /** The curve at the modulated value: trunc (n_points) + 1 points, none for a
        negative count. */
    juce::Path rose (float m) const;

    float n_points = 100.0f;
    float line_thick = 0.02f;
    float max_phi = 10.0f;
    float min_fact = 1.0f;
    float max_fact = 2.0f;

protected:
    void _add_floats (Layoutable& element) override;
    void _paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
};

/** "irispos": an iris disc with a black pupil and a pointer line turned a full
    turn over the range of the value (up at 0 and 1, down at 0.5). */
class IrisPosStyle : public GenerativeSliderStyle
{
public:
    juce::String get_style_name() override { return "irispos"; }
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<IrisPosStyle> (*this); }

    float line_thick = 0.02f;
    float radius = 0.2f;
    /** Not in the colour table: the iris shows in the fallback colour. */
    NamedColour iris_clr { "iris_pos_ring_clr" };

protected:
    void _add_floats (Layoutable& element) override;
    void _paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
};

/** "tilt": a half disc turned from 162 to 18 degrees, filled at the modulated
    value and outlined in the grab colour at the value. */
class TiltStyle : public GenerativeSliderStyle
{
public:
    juce::String get_style_name() override { return "tilt"; }
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<TiltStyle> (*this); }

    /** Radians clockwise of a value: 162 degrees at 0, 18 degrees at 1. */
    static float tilt_angle (float z) noexcept { return 2.8274333f - 2.5132742f * z; }

    float line_thick = 0.05f;

protected:
    void _add_floats (Layoutable& element) override;
    void _paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
};

/** "pan": a left and a right circle, each shrinking towards the other side
    (both full at 0.5, only the left one at 0, only the right one at 1). */
class PanStyle : public GenerativeSliderStyle
{
public:
    juce::String get_style_name() override { return "pan"; }
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<PanStyle> (*this); }

    float line_thick = 0.05f;
    float radius = 0.7f;
    float dist = 0.7f;

protected:
    void _add_floats (Layoutable& element) override;
    void _paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
};

/** "gain": a wedge widening from the bottom, filled at the modulated value with a
    gradient whose lower share db0 is bot_clr, outlined at the value. Its drawing
    area follows the slider's shape; `back` fills that area. */
class GainStyle : public GenerativeSliderStyle
{
public:
    void resized (juce::Slider& slider, juce::Rectangle<float> const& bounds) override;
    juce::String get_style_name() override { return "gain"; }
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<GainStyle> (*this); }

    /** The closed wedge of a value (never narrower than at 0.03). */
    juce::Path wedge (float z) const;

    float line_thick = 0.05f;
    float db0 = 0.7f;
    NamedColour top_clr { "red" };
    NamedColour bot_clr { "green" };

protected:
    void _add_floats (Layoutable& element) override;
    void _add_colours (Layoutable& element) override;
    void _paint_background (juce::Graphics& g) override;
    void _paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
};
} // namespace ormo
