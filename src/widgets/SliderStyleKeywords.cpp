/*
 * Maps each slider style keyword to a factory that makes a new style object of that kind; a
 * keyword's style is found through this table.
 */
#include "widgets/FlatBarSliderStyle.h"
#include "widgets/ISliderStyle.h"

namespace ormo
{
namespace
{
// One instance per style type; each call returns a new default-constructed style owned by the
// caller.
template <typename Style>
std::unique_ptr<ISliderStyle> make()
{
    return std::make_unique<Style>();
}
} // namespace

// The vector is built once on the first call; every later call returns the same table.
const std::vector<ISliderStyle::Keyword>& ISliderStyle::keyword_table()
{
    // A keyword without a factory chooses no style until its style is written.
    static const std::vector<Keyword> rows {
        { "bar", make<FlatBarSliderStyle> },
        { "dial", nullptr },
        { "full_dial", nullptr },
        { "lurna", nullptr },
        { "vendral", nullptr },
        { "clr_dot", nullptr },
        { "moire_lines", nullptr },
        { "spiral", nullptr },
        { "star", nullptr },
        { "spread", nullptr },
        { "rose", nullptr },
        { "irispos", nullptr },
        { "tilt", nullptr },
        { "pan", nullptr },
        { "gain", nullptr },
    };
    return rows;
}
} // namespace ormo
