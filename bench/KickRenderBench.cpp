// Times the offline kick render against the ladder filter alone over as many samples.

#include "kick/KickRender.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace
{
using namespace ormo;

constexpr int num_runs = 25;

struct Timing
{
    double median_ms = 0.0;
    double slowest_ms = 0.0;
};

Timing summarise (std::vector<double> ms)
{
    std::sort (ms.begin(), ms.end());
    return { ms[ms.size() / 2], ms.back() };
}

double time_once (const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli> (end - start).count();
}

/** Times two kernels in short turns, each turn a few runs in a row after one that warms
    the caches, so that both meet the same conditions of a shared machine. */
std::pair<Timing, Timing> time_in_turns (const std::function<void()>& first, const std::function<void()>& second)
{
    constexpr int turns = 5;
    std::vector<double> a, b;

    for (int turn = 0; turn < turns; ++turn)
    {
        first();
        for (int i = 0; i < num_runs / turns; ++i)
            a.push_back (time_once (first));

        second();
        for (int i = 0; i < num_runs / turns; ++i)
            b.push_back (time_once (second));
    }

    return { summarise (a), summarise (b) };
}

std::shared_ptr<SamplePlayback> make_layer (double seconds, double rate, double hz, double noise, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    const auto n = (int) (seconds * rate);
    std::vector<float> data ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        const auto env = std::exp (-4.0 * i / n);
        data[(size_t) i] = (float) (env * (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate) + noise * u (rng)));
    }

    return SamplePlayback::make (data.data(), n, rate);
}

std::shared_ptr<CurvePointArray> make_curve (std::initializer_list<CurvePoint> list)
{
    auto array = std::make_shared<CurvePointArray>();
    for (auto p : list)
        insert_curve_point_sorted (*array, p);
    return array;
}

/** The default settings of a new instance: empty layers, the filter bypassed. */
void set_fresh (KickRender& r)
{
    for (auto& w : r.waves)
        w.playback = SamplePlayback::make_empty();
    for (auto& c : r.curves)
        c.points = std::make_shared<CurvePointArray>();

    const float amounts[] = { 0.3f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f };
    for (int i = 0; i < KickRender::num_curves; ++i)
        r.curves[i].amount = amounts[i];

    r.fade_1_center = 0.05f;
    r.fade_1_length = 0.02f;
    r.fade_2_center = (0.05f + 0.25f) + 0.0001f;
    r.fade_2_length = 0.2f;
    r.fade_out_center = 0.5f;
    r.fade_out_length = 0.2f;
    r.punch_protect = true;
    r.clip = true;

    for (auto& l : r.layers)
        l = { 0.0f, 0.0f, -12.0f, 0.0f };
}

/** Three layers of 0.2 s, 1 s and 2.5 s with a few curve points and a moving filter. */
void set_typical (KickRender& r)
{
    set_fresh (r);
    r.waves[0].playback = make_layer (0.2, 44100.0, 2000.0, 0.8, 1);
    r.waves[1].playback = make_layer (1.0, 44100.0, 120.0, 0.1, 2);
    r.waves[2].playback = make_layer (2.5, 44100.0, 50.0, 0.0, 3);
    r.fade_out_center = 1.5f;
    r.fade_out_length = 1.0f;
    r.curves[KickRender::gain_curve].points = make_curve ({ { 0.0f, 0.5f }, { 0.3f, 0.2f }, { 1.5f, 0.0f } });
    r.curves[KickRender::gain_curve].amount = 0.0f;
    r.curves[KickRender::pitch_curve].points = make_curve ({ { 0.0f, 0.3f }, { 0.05f, 0.0f } });
    r.curves[KickRender::pitch_curve].amount = 0.5f;
    r.curves[KickRender::cutoff_curve].points = make_curve ({ { 0.0f, 0.2f }, { 0.1f, -0.2f }, { 1.0f, -0.3f } });
    r.curves[KickRender::cutoff_curve].amount = 0.6f;
    r.curves[KickRender::resonance_curve].amount = 0.2f;
}

/** The full 11 s and one sample, every stage busy. */
void set_worst (KickRender& r)
{
    set_typical (r);
    r.waves[2].playback = make_layer (6.0, 44100.0, 50.0, 0.05, 4);
    r.fade_out_center = 10.0f;
    r.fade_out_length = 1.0f;

    auto pitch = std::make_shared<CurvePointArray>();
    for (int i = 0; i < 100; ++i)
        insert_curve_point_sorted (*pitch, { 0.11f * (float) i, 0.3f * std::sin (0.7f * (float) i) });
    r.curves[KickRender::pitch_curve].points = pitch;

    r.curves[KickRender::resonance_curve].points = make_curve ({ { 0.0f, 0.5f }, { 2.0f, 0.0f }, { 8.0f, 0.3f } });
    r.curves[KickRender::resonance_curve].amount = 0.3f;
    r.curves[KickRender::drive_curve].amount = 0.4f;
    r.curves[KickRender::drive_curve].points = make_curve ({ { 0.0f, 0.2f }, { 5.0f, 0.0f } });
    r.curves[KickRender::glue_curve].amount = 0.05f;
    r.punch_protect = true;
    r.clip = true;
}

/** The ladder filter alone over n samples with drive and moving ramps, as in the worst
    case: the floor that a render can at best approach. */
struct FloorKernel
{
    FloorKernel (double rate_, int n_) : rate (rate_), n (n_), input ((size_t) n_), output ((size_t) n_)
    {
        std::mt19937 rng (9);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        for (auto& x : input)
            x = u (rng);
    }

    void operator()()
    {
        juce::ScopedNoDenormals no_denormals;
        filter.set_sample_rate (rate);
        filter.set_cutoff (2000.0f);
        filter.set_resonance (0.5f);
        filter.set_drive (3.0f);
        filter.reset();

        for (int i = 0; i < n; ++i)
            output[(size_t) i] = filter.process_sample (input[(size_t) i]);
    }

    double rate;
    int n;
    std::vector<float> input, output;
    MoogFilter filter;
};
} // namespace

int main (int argc, char** argv)
{
    // Optional: one case name and one rate, for profiling.
    const juce::String only_case = argc > 1 ? juce::String (argv[1]) : juce::String();
    const double only_rate = argc > 2 ? juce::String (argv[2]).getDoubleValue() : 0.0;

    std::printf ("Kick render, %d renders each, in turns of five (after a warm-up run) with the floor kernel\n"
                 "(the ladder filter alone over as many samples); ratio = render median / floor median\n\n",
                 num_runs);
    std::printf ("%-8s %-8s %9s %10s %10s %12s %10s %10s\n", "case", "rate", "samples", "median ms", "slowest ms",
                 "ns/sample", "floor ms", "ratio");

    struct Case
    {
        const char* name;
        void (*set) (KickRender&);
    };

    const Case cases[] = { { "fresh", set_fresh }, { "typical", set_typical }, { "worst", set_worst } };

    for (const auto& c : cases)
    {
        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            if ((only_case.isNotEmpty() && only_case != c.name) || (only_rate > 0.0 && only_rate != rate))
                continue;

            KickRender render;
            c.set (render);
            render.render_rate = rate;
            const auto n = render.get_kick_length();

            FloorKernel floor_kernel (rate, n);
            const auto [timing, floor] = time_in_turns ([&] { render.render(); }, [&] { floor_kernel(); });

            std::printf ("%-8s %-8.0f %9d %10.2f %10.2f %12.1f %10.2f %10.2f\n", c.name, rate, n, timing.median_ms,
                         timing.slowest_ms, timing.median_ms * 1.0e6 / n, floor.median_ms,
                         timing.median_ms / floor.median_ms);
        }
    }

    return 0;
}
