/*
 * Defines the fixed set of factory patches. make_patches builds eleven entries in a set order, and
 * all() builds that list once into a function-local static and returns the same vector on every
 * call. Each entry fills FactoryPatch's fields by position: four strings (the first empty only for
 * INIT), a float, three floats, a list of named parameter values and a list of named curves, each
 * curve given as number pairs whose first values rise. Every entry sets "crv_gain" to 0.2.
 */
#include "FactoryPatches.h"

namespace ormo::factory
{
namespace
{
// The order of push_back calls is the order all() returns, with INIT first and the groups
// following in turn.
std::vector<FactoryPatch> make_patches()
{
    std::vector<FactoryPatch> patches;

    // The start-up kick: the default fades and filter, a short boost of the attack, a
    // gentle fall of the level before the fade-out and a pitch drop in the first 40 ms.
    patches.push_back ({ "", "INIT", "Punch", "Standard", -3.0f, { 0.0f, 0.0f, 0.0f },
                         { { "crv_gain", 0.2f }, { "master_gain", 0.77f } },
                         { { "crv_gain", { { 0.0, 0.04 }, { 0.03, 0.0 }, { 0.3, 0.0 }, { 0.5, -0.06 } } },
                           { "crv_pitch", { { 0.0, 0.06 }, { 0.04, 0.0 } } } } });

    // Punchy: short kicks for busy mixes.
    patches.push_back ({ "Punchy", "Tight", "Punch", "Snap", -3.0f, { 0.0f, 0.0f, 0.0f },
                         { { "crv_gain", 0.2f }, { "crv_sat", 0.05f }, { "fade_2_center", 0.12f }, { "fade_2_length", 0.1f },
                           { "fade_out_center", 0.26f }, { "fade_out_length", 0.12f }, { "master_gain", 0.92f } },
                         { { "crv_gain", { { 0.0, 0.0 }, { 0.1, 0.0 }, { 0.25, -0.08 } } } } });
    // Tight's kit with a click on top: a hot transient for the first 8 ms only, rung
    // through the ladder at about 3 kHz with the resonance up, then the filter opens.
    patches.push_back ({ "Punchy", "Clicky", "Punch", "Snap", -2.0f, { 9.0f, 0.0f, 0.0f },
                         { { "crv_gain", 0.2f }, { "fade_1_center", 0.008f }, { "fade_1_length", 0.004f },
                           { "fade_out_center", 0.4f }, { "master_gain", 0.7f } },
                         { { "crv_pitch", { { 0.0, 0.1 }, { 0.015, 0.0 } } },
                           { "crv_cutoff", { { 0.0, -0.32 }, { 0.008, -0.32 }, { 0.012, 0.0 } } },
                           { "crv_reso", { { 0.0, 0.95 }, { 0.008, 0.95 }, { 0.012, 0.0 } } } } });
    // Knock and Punch differ from Tight in the second and third of their three floats and in their
    // curves: Knock shapes "crv_gain", Punch shapes "crv_pitch".
    patches.push_back ({ "Punchy", "Knock", "Punch", "Knock", -3.0f, { 0.0f, 1.0f, -2.0f },
                         { { "crv_gain", 0.2f }, { "crv_sat", 0.08f }, { "fade_out_center", 0.38f }, { "master_gain", 1.0f } },
                         { { "crv_gain", { { 0.0, 0.0 }, { 0.06, -0.03 }, { 0.12, 0.0 } } } } });
    patches.push_back ({ "Punchy", "Punch", "Punch", "Thump", -2.0f, { 1.0f, 0.0f, -3.0f },
                         { { "crv_gain", 0.2f }, { "crv_sat", 0.1f }, { "master_gain", 0.9f } },
                         { { "crv_pitch", { { 0.0, 0.12 }, { 0.05, 0.0 } } } } });

    // Deep: long kicks with a sub that carries on.
    patches.push_back ({ "Deep", "Long Sub", "Deep", "Sub", -3.0f, { -2.0f, 0.0f, 0.0f },
                         { { "crv_gain", 0.2f }, { "fade_2_center", 0.35f }, { "fade_2_length", 0.3f },
                           { "fade_out_center", 1.3f }, { "fade_out_length", 0.6f }, { "crv_cutoff", 0.6f }, { "master_gain", 1.0f } },
                         { { "crv_cutoff", { { 0.0, 0.2 }, { 0.1, 0.0 }, { 0.4, -0.1 } } } } });
    // Boom and Soft keep shorter tails than Long Sub, with "fade_out_center" at 0.9 and 0.6
    // against its 1.3.
    patches.push_back ({ "Deep", "Boom", "Deep", "Boom", -3.0f, { 0.0f, 0.0f, 0.0f },
                         { { "crv_gain", 0.2f }, { "crv_sat", 0.04f }, { "fade_2_center", 0.3f }, { "fade_out_center", 0.9f },
                           { "fade_out_length", 0.4f }, { "master_gain", 0.98f } },
                         { { "crv_pitch", { { 0.0, 0.1 }, { 0.06, 0.0 } } } } });
    // Soft's single curve starts below zero and returns to zero at its second point.
    patches.push_back ({ "Deep", "Soft", "Deep", "Round", -2.0f, { -5.0f, 0.0f, 0.0f },
                         { { "crv_gain", 0.2f }, { "crv_cutoff", 0.5f }, { "fade_out_center", 0.6f }, { "fade_out_length", 0.3f },
                           { "master_gain", 1.0f } },
                         { { "crv_cutoff", { { 0.0, -0.05 }, { 0.2, 0.0 } } } } });

    // Dirty: saturated, driven and clipped kicks.
    patches.push_back ({ "Dirty", "Distorted", "Punch", "Knock", 3.0f, { 0.0f, 0.0f, 0.0f },
                         { { "crv_gain", 0.2f }, { "crv_sat", 0.5f }, { "crv_dirt", 0.4f }, { "crv_cutoff", 0.8f },
                           { "fade_out_center", 0.45f }, { "master_gain", 0.83f } },
                         { { "crv_dirt", { { 0.0, 0.0 }, { 0.2, -0.2 } } } } });
    // Hard Clip is the only entry with an empty curve list, and it has the highest value of the
    // fifth field, 6.0.
    patches.push_back ({ "Dirty", "Hard Clip", "Punch", "Standard", 6.0f, { -3.0f, 0.0f, 0.0f },
                         { { "crv_gain", 0.2f }, { "master_gain", 0.7f } },
                         {} });
    // Growl is the only entry outside Clicky that sets "crv_reso", here as a fixed value rather
    // than a curve.
    patches.push_back ({ "Dirty", "Growl", "Deep", "Rumble", -1.0f, { 0.0f, 0.0f, 0.0f },
                         { { "crv_gain", 0.2f }, { "crv_sat", 0.15f }, { "crv_cutoff", 0.6f }, { "crv_reso", 0.5f },
                           { "crv_dirt", 0.3f }, { "fade_out_center", 1.0f }, { "fade_out_length", 0.4f }, { "master_gain", 0.85f } },
                         { { "crv_cutoff", { { 0.0, 0.3 }, { 0.15, 0.0 }, { 0.8, -0.1 } } } } });
    // Returned by value, then moved into the static in all(), so the list is built a single time.
    return patches;
}
} // namespace

const std::vector<FactoryPatch>& FactoryPatches::all()
{
    // The static is initialised on the first call, which C++ makes thread-safe; later calls return
    // the same vector.
    static const std::vector<FactoryPatch> patches = make_patches();
    return patches;
}
} // namespace ormo::factory
