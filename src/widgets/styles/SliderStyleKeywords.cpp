/*
 * Lists every slider style keyword with a factory for its style, which create searches in this
 * order. make<Style> gives each row a factory returning a default-constructed style. The table is
 * a function-local static, built once on the first call and then shared. A new style needs its
 * header included here and one row.
 */
#include "widgets/styles/DialSliderStyle.h"
#include "widgets/styles/FlatBarSliderStyle.h"
#include "widgets/styles/FullDialStyle.h"
#include "widgets/styles/GenerativeSliderStyles.h"
#include "widgets/styles/ISliderStyle.h"
#include "widgets/styles/LurnaSliderStyle.h"
#include "widgets/styles/VendralStyle.h"

namespace ormo
{
namespace
{
template <typename Style>
std::unique_ptr<ISliderStyle> make()
{
    return std::make_unique<Style>();
}
} // namespace

const std::vector<ISliderStyle::Keyword>& ISliderStyle::keyword_table()
{
    static const std::vector<Keyword> rows {
        { "bar", make<FlatBarSliderStyle> },
        { "dial", make<DialSliderStyle> },
        { "full_dial", make<FullDialStyle> },
        { "lurna", make<LurnaSliderStyle> },
        { "vendral", make<VendralStyle> },
        { "clr_dot", make<ColourDotStyle> },
        { "moire_lines", make<MoireLinesStyle> },
        { "spiral", make<SpiralStyle> },
        { "star", make<StarStyle> },
        { "spread", make<SpreadStyle> },
        { "rose", make<RoseStyle> },
        { "irispos", make<IrisPosStyle> },
        { "tilt", make<TiltStyle> },
        { "pan", make<PanStyle> },
        { "gain", make<GainStyle> },
    };
    return rows;
}
} // namespace ormo
