#pragma once

namespace ormo
{
/** How an element sits in the space its layout offers. W and H are weights (or
    fractions in a fixed-position layout); the margins are fractions of the whole
    offered width or height: S adds to L and R, V to T and B, A to all four. */
struct SizeHints
{
    float W = 1.0f;
    float H = 1.0f;
    float L = 0.0f;
    float R = 0.0f;
    float S = 0.0f;
    float V = 0.0f;
    float A = 0.0f;
    float T = 0.0f;
    float B = 0.0f;
    float X = 0.0f; ///< x position fraction in a fixed-position layout; -1 centres
    float Y = 0.0f; ///< y position fraction in a fixed-position layout
};
} // namespace ormo
