// Times the offline kick render against the ladder filter alone over as many samples.

#include "kick/render/CrossoverSplit.h"
#include "kick/render/FastMath.h"
#include "kick/render/KickRender.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <time.h>

namespace
{
using namespace ormo;

constexpr int turns = 5;
constexpr int runs_per_turn = 5; // 25 runs of each kernel

struct Timing
{
    double median_ms = 0.0;
    double slowest_ms = 0.0;
    double median_cpu_ms = 0.0;
};

/** The processor time of every thread of this process so far. */
double process_cpu_ms()
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec * 1.0e3 + (double) ts.tv_nsec * 1.0e-6;
}

double median_of (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** Times kernels in turns, each turn one run of each that warms the caches, then runs of
    each in alternation, all on this thread: on a shared machine (a virtual one above all)
    the same loop runs at very different speeds from one moment to the next and from one
    core to another, so a kernel and its floor are only comparable when timed side by
    side, a few milliseconds apart. Each run's processor time over all threads is taken as
    well: beside the time on the clock it shows how much work a run is, and how much of
    its time it was not running at all. */
std::vector<Timing> time_in_turns (const std::vector<std::function<void()>>& kernels)
{
    std::vector<std::vector<double>> ms (kernels.size()), cpu_ms (kernels.size());

    for (int turn = 0; turn < turns; ++turn)
    {
        for (const auto& kernel : kernels)
            kernel();

        for (int i = 0; i < runs_per_turn; ++i)
        {
            for (size_t k = 0; k < kernels.size(); ++k)
            {
                const auto cpu_start = process_cpu_ms();
                const auto start = std::chrono::steady_clock::now();
                kernels[k]();
                const auto end = std::chrono::steady_clock::now();
                cpu_ms[k].push_back (process_cpu_ms() - cpu_start);
                ms[k].push_back (std::chrono::duration<double, std::milli> (end - start).count());
            }
        }
    }

    std::vector<Timing> result;
    for (size_t k = 0; k < kernels.size(); ++k)
        result.push_back ({ median_of (ms[k]), *std::max_element (ms[k].begin(), ms[k].end()), median_of (cpu_ms[k]) });
    return result;
}

std::shared_ptr<SamplePlayback> make_layer (double seconds, double rate, double hz, double noise, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    const auto n = (int) (seconds * rate);
    std::vector<float> data ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        const auto env = std::exp (-2.0 * i / n);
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

/** As many points as a curve holds (with its end entry), spread over the whole kick, so
    that the curve moves at every sample: a wave of the given depth and period. */
std::shared_ptr<CurvePointArray> make_moving_curve (float depth, float period_seconds, float phase)
{
    constexpr int count = CurveTimeIterator::max_entries - 2;
    auto array = std::make_shared<CurvePointArray>();
    for (int i = 0; i < count; ++i)
    {
        const auto t = 11.0f * (float) i / (float) (count - 1);
        const auto v = depth * std::sin (6.2831855f * t / period_seconds + phase) + 0.01f * (float) (i % 3);
        array->add ({ t, v });
    }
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

/** Every stage busy at every sample of the longest kick: three layers that sound until
    its last sample, every curve moving everywhere, all three fades moving, resonance and
    drive high, glue on (partly in its blend range), punch protection and clip on. */
void set_worst (KickRender& r)
{
    set_fresh (r);

    // 16 s of sample each: even at the highest pitch the curve reaches they outlast 11 s.
    r.waves[0].playback = make_layer (16.0, 44100.0, 2000.0, 0.8, 1);
    r.waves[1].playback = make_layer (16.0, 48000.0, 120.0, 0.1, 2);
    r.waves[2].playback = make_layer (16.0, 44100.0, 50.0, 0.05, 3);
    r.layers[0] = { 0.01f, 0.001f, 0.0f, 0.0f };
    r.layers[1] = { 0.02f, -0.01f, -3.0f, -7.0f };
    r.layers[2] = { 0.0f, 0.02f, -6.0f, 4.0f };

    // The longest fades, moving from 0.5 s to 10.5 s.
    r.fade_1_center = 5.5f;
    r.fade_1_length = 10.0f;
    r.fade_2_center = 5.5f;
    r.fade_2_length = 10.0f;
    r.fade_out_center = 5.5f;
    r.fade_out_length = 10.0f;

    struct Shape
    {
        float amount, depth, period;
    };
    const Shape shapes[KickRender::num_curves] = {
        { 0.5f, 0.3f, 0.9f },   // gain
        { 0.3f, 0.25f, 1.3f },  // glue: 0.05 to 0.55
        { 0.5f, 0.15f, 0.7f },  // pitch: ±0.9 octaves
        { 0.4f, 0.3f, 1.1f },   // cutoff: about 30 Hz to 2 kHz
        { 0.85f, 0.15f, 1.7f }, // resonance: 0.7 to 1
        { 0.7f, 0.3f, 2.3f },   // drive: 0.4 to 1, a gain of 3.3 to 20
    };

    for (int i = 0; i < KickRender::num_curves; ++i)
    {
        r.curves[i].amount = shapes[i].amount;
        r.curves[i].points = make_moving_curve (shapes[i].depth, shapes[i].period, (float) i);
    }

    r.punch_protect = true;
    r.clip = true;
}

/** Whether every layer is read at every sample of the kick: its play position, run
    forward by the pitch curve as the render runs it, lies inside its sample from the first
    sample to the last. */
bool every_layer_plays_to_the_end (void (*set) (KickRender&), double rate)
{
    KickRender render;
    set (render);
    render.render_rate = rate;
    const auto n = render.get_kick_length();

    CurveTimeIterator pitch (render.curves[KickRender::pitch_curve].points, render.curves[KickRender::pitch_curve].amount, true);
    double acc[KickRender::num_layers] = {};

    for (int j = 0; j < n; ++j)
    {
        for (int i = 0; i < KickRender::num_layers; ++i)
        {
            const auto& layer = render.layers[i];
            const auto& playback = *render.waves[i].playback;
            const auto pos = ((double) layer.offset + ((double) layer.phase + acc[i] / rate)) * playback.sample_rate;
            if (! (pos >= 0.0 && pos <= (double) playback.length))
                return false;
        }

        const auto pc = 6.0f * pitch.value_at ((float) ((double) j / rate)) - 3.0f;
        for (int i = 0; i < KickRender::num_layers; ++i)
            acc[i] += (double) std::exp2 (render.layers[i].pitch / 12.0f + pc);
    }

    return true;
}

/** The ladder filter alone, on the very signal a render gives it: the inputs (after the
    crossover and the input saturator) and the targets of each control interval that the
    render fed its ladder, recorded once from a render of the case outside the timing. The
    regrouped run on them is what a render must at least spend. The literal per-sample
    steps, with their targets set the plain way, are timed on their own signal (their
    input saturator is inside the step, so they take the inputs before it): uniform noise
    at cutoff, resonance and drive that move all the time. */
struct FloorKernel
{
    FloorKernel (const KickRender::LadderFeed& feed)
        : rate (feed.rate), n ((int) feed.inputs.size()), input ((size_t) n), driven (feed.inputs), output ((size_t) n),
          targets (feed.targets)
    {
        std::mt19937 rng (9);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        for (auto& x : input)
            x = u (rng);

        filter.set_sample_rate (rate);
        for (int j0 = 0, b = 0; j0 < n; j0 += KickRender::control_interval, ++b)
        {
            Settings s;
            s.hz = 30.0f + 2000.0f * (0.5f + 0.5f * std::sin (0.05f * (float) b));
            s.r = 0.85f + 0.15f * std::sin (0.03f * (float) b);
            s.g = std::pow (20.0f, 0.7f + 0.3f * std::sin (0.02f * (float) b));
            settings.push_back (s);
        }
    }

    void regrouped()
    {
        juce::ScopedNoDenormals no_denormals;
        filter.set_sample_rate (rate);

        for (int j0 = 0, b = 0; j0 < n; j0 += KickRender::control_interval, ++b)
        {
            filter.set_targets (targets[(size_t) b]);
            if (j0 == 0)
                filter.reset();

            auto* out = output.data() + j0;
            filter.run_regrouped (
                driven.data() + j0, std::min (KickRender::control_interval, n - j0), [] (int) noexcept {},
                [out] (int k, float y) noexcept { out[k] = y; });
        }
    }

    void literal()
    {
        juce::ScopedNoDenormals no_denormals;
        filter.set_sample_rate (rate);

        for (int j0 = 0, b = 0; j0 < n; j0 += KickRender::control_interval, ++b)
        {
            const auto& s = settings[(size_t) b];
            filter.set_cutoff (s.hz);
            filter.set_resonance (s.r);
            filter.set_drive (s.g);
            if (j0 == 0)
                filter.reset();

            const auto end = std::min (j0 + KickRender::control_interval, n);
            for (int j = j0; j < end; ++j)
                output[(size_t) j] = filter.process_sample (input[(size_t) j]);
        }
    }

    struct Settings
    {
        float hz, r, g;
    };

    double rate;
    int n;
    std::vector<float> input, driven, output;
    std::vector<Settings> settings;
    std::vector<MoogFilter::Targets> targets;
    MoogFilter filter;
};

/** The crossover alone, in runs of a render's chunk, on as many samples of the case's
    ladder feed: the render's other serial chain, which must stay well below the floor. */
struct CrossoverKernel
{
    CrossoverKernel (const KickRender::LadderFeed& feed, float cutoff_hz)
        : rate (feed.rate), cutoff (cutoff_hz), signal (feed.inputs), low (signal.size())
    {
    }

    void split()
    {
        juce::ScopedNoDenormals no_denormals;
        CrossoverSplit crossover (cutoff, rate);
        const auto n = (int) signal.size();

        // In place: the high band of one run is the next run's input, as good a signal.
        for (int j0 = 0; j0 < n; j0 += chunk)
            crossover.split (signal.data() + j0, low.data() + j0, std::min (chunk, n - j0));
    }

    static constexpr int chunk = 1024;
    double rate;
    float cutoff;
    std::vector<float> signal, low;
};

juce::String load_average()
{
    const juce::File file ("/proc/loadavg");
    return file.existsAsFile() ? file.loadFileAsString().upToFirstOccurrenceOf (" ", false, false) + " "
                                     + file.loadFileAsString().fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false)
                               : juce::String ("unknown");
}
} // namespace

int main (int argc, char** argv)
{
    // Optional, for profiling: one case name ("all" for every one), one rate (0 for every
    // one) and the most of the process's render workers a render takes beside the calling
    // thread.
    const juce::String only_case = argc > 1 && juce::String (argv[1]) != "all" ? juce::String (argv[1]) : juce::String();
    const double only_rate = argc > 2 ? juce::String (argv[2]).getDoubleValue() : 0.0;
    const int num_workers = argc > 3 ? juce::String (argv[3]).getIntValue() : -1;

    struct Case
    {
        const char* name;
        void (*set) (KickRender&);
    };

    const Case cases[] = { { "fresh", set_fresh }, { "typical", set_typical }, { "worst", set_worst } };

    std::printf ("Kick render, %d renders of each case, in %d turns with the floor and the literal ladder\n"
                 "(each turn: a warm-up run of each, then %d timed runs of each in alternation, all started on\n"
                 "this thread, which runs the render's ladder). floor = the regrouped ladder alone, replaying\n"
                 "the inputs and targets the render feeds its ladder in that case (recorded once, untimed;\n"
                 "fresh bypasses its filter, so there it is the ladder's work the render skips);\n"
                 "literal = the per-sample ladder steps on noise with moving targets, as many samples;\n"
                 "xover ms = the render's crossover alone, as many samples (median);\n"
                 "ratio = render median / floor median; cpu ms = the render's processor time over all its\n"
                 "threads (median). Render threads: %d; AVX2 forms of the runs: %s.\n"
                 "Load average (1, 5 min) at start: %s\n\n",
                 turns * runs_per_turn, turns, runs_per_turn, KickRender (num_workers).get_num_threads(),
                 use_wide_vectors() ? "used" : "not used", load_average().toRawUTF8());

    std::printf ("%-8s %-6s %8s %10s %10s %10s %8s %9s %10s %11s %9s %7s\n", "case", "rate", "samples", "median ms",
                 "slowest ms", "ns/sample", "cpu ms", "floor ms", "floor ns/s", "literal ms", "xover ms", "ratio");

    for (const auto& c : cases)
    {
        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            if ((only_case.isNotEmpty() && only_case != c.name) || (only_rate > 0.0 && only_rate != rate))
                continue;

            KickRender render (num_workers);
            c.set (render);
            render.render_rate = rate;
            const auto n = render.get_kick_length();

            KickRender::LadderFeed feed;
            render.render_recording_ladder (feed);
            FloorKernel floor_kernel (feed);
            CrossoverKernel crossover_kernel (feed, render.crossover_hz);
            const auto timings = time_in_turns ({ [&] { render.render(); }, [&] { floor_kernel.regrouped(); },
                                                  [&] { floor_kernel.literal(); }, [&] { crossover_kernel.split(); } });
            const auto& timing = timings[0];
            const auto& floor = timings[1];

            std::printf ("%-8s %-6.0f %8d %10.2f %10.2f %10.1f %8.2f %9.2f %10.1f %11.2f %9.2f %7.2f\n", c.name, rate, n,
                         timing.median_ms, timing.slowest_ms, timing.median_ms * 1.0e6 / n, timing.median_cpu_ms,
                         floor.median_ms, floor.median_ms * 1.0e6 / n, timings[2].median_ms, timings[3].median_ms,
                         timing.median_ms / floor.median_ms);
        }
    }

    if (only_case.isEmpty() || only_case == "worst")
        std::printf ("\nworst: every layer is read from the first sample to the last at each rate: %s\n",
                     every_layer_plays_to_the_end (set_worst, 44100.0) && every_layer_plays_to_the_end (set_worst, 48000.0)
                             && every_layer_plays_to_the_end (set_worst, 96000.0)
                         ? "yes"
                         : "NO");
    std::printf ("Load average (1, 5 min) at the end: %s\n", load_average().toRawUTF8());
    return 0;
}
