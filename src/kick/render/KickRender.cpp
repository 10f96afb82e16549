#include "kick/render/KickRender.h"

#include "kick/render/CrossoverSplit.h"
#include "kick/render/FastMath.h"
#include "kick/render/PitchEstimator.h"
#include "kick/render/RenderKernels.h"
#include "kick/render/RenderWorkers.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <thread>

namespace ormo
{
namespace
{
    constexpr float one_twelfth = 0.083333336f;

    bool is_playable (const std::shared_ptr<const SamplePlayback>& playback) noexcept
    {
        return playback != nullptr && SamplePlayback::is_playable_rate (playback->sample_rate)
               && playback->length >= 0 && playback->start >= 0
               && playback->samples.size() >= playback->length + SamplePlayback::num_trailing_zeros;
    }

    const SamplePlayback& empty_playback()
    {
        static const auto empty = SamplePlayback::make_empty();
        return *empty;
    }

    const SamplePlayback& playable (const std::shared_ptr<const SamplePlayback>& playback)
    {
        return is_playable (playback) ? *playback : empty_playback();
    }

    using namespace render_kernels;

    constexpr int block_size = KickRender::control_interval;
    constexpr int blocks_per_chunk = 32;
    constexpr int chunk_size = block_size * blocks_per_chunk;
    // Chunks in flight: enough for the ladder to go on while the threads that feed it nap
    // (a nap with the system's slack lasts a few of the ladder's chunks).
    constexpr int num_slots = 16;

    /** The steps each run of samples (a chunk) goes through, in this order. Serial steps
        carry state from one chunk to the next and take the chunks one at a time in order;
        the others may work on several chunks at once. */
    enum Step
    {
        pitch_step = 0, // the times and the play-position increments from the pitch curve
        position_step,  // serial: the layers' play positions
        mix_step,       // layer reads, the two cross-fades, the mix, the filter's settings
        split_step,     // serial: the punch crossover and the filter's input saturator
        ladder_step,    // serial: the ladder
        finish_step,    // post gain and limit, glue, output level, fade-out and clip
        num_steps
    };

    constexpr bool is_serial (int step) noexcept
    {
        return step == position_step || step == split_step || step == ladder_step;
    }

    /** One chunk in flight. `progress` is chunk × num_steps + the steps done, so it only
        grows, also when the slot passes to a later chunk. */
    struct Slot
    {
        alignas (64) std::atomic<std::int64_t> progress { 0 };
        alignas (64) bool read[KickRender::num_layers] = {};
        double t[chunk_size];
        float tf[chunk_size];
        float increment[KickRender::num_layers][chunk_size];
        double position[KickRender::num_layers][chunk_size];
        float ladder_in[chunk_size]; // the mix, then what the ladder takes
        float low[chunk_size];
        float y[chunk_size];

        struct Control
        {
            float c = 0.0f, r = 0.0f, d = 0.0f;
            float post = 1.0f;
            MoogFilter::Targets targets;
        };

        Control control[blocks_per_chunk];
    };
} // namespace

namespace
{
    /** The samples of one render as chunks that several threads take step by step; the
        result does not depend on which thread takes which step. */
    struct Pipeline
    {
        // Read by every step.
        double rate = 0.0;
        int num_samples = 0;
        int num_chunks = 0;
        float* out = nullptr;
        Slot* slots = nullptr;
        LayerReader layers[KickRender::num_layers];
        CurveTimeIterator curves[KickRender::num_curves] = {
            { nullptr, 0.0f, true }, { nullptr, 0.0f, true }, { nullptr, 0.0f, true },
            { nullptr, 0.0f, true }, { nullptr, 0.0f, true }, { nullptr, 0.0f, true }
        };
        const juce::NormalisableRange<float>* cutoff_range = nullptr;
        float omega_factor = 0.0f;
        Fade fade_1 { 0.0f, 0.0f, 1.0 };
        Fade fade_2 { 0.0f, 0.0f, 1.0 };
        Fade fade_out { 0.0f, 0.0f, 1.0 };
        bool bypass = false;
        bool split = false;
        bool clip = false;
        MoogFilter* filter = nullptr;
        KickRender::LadderFeed* feed = nullptr; // sized for the kick; written by the ladder's thread

        // The serial steps' own state, each touched only by the thread that runs the step;
        // like the counters below, each on a cache line of its own, so that one thread's
        // writes don't slow the others' reads.
        struct alignas (64) Positions
        {
            double acc[KickRender::num_layers] = {};
            bool reading[KickRender::num_layers] = {};
        };
        Positions positions;
        alignas (64) CrossoverSplit crossover { 100.0f, 48000.0 };

        // Layers found past their end: their increments are not needed any more.
        alignas (64) std::atomic<bool> ended[KickRender::num_layers] = {};

        // The next chunk of each step to be taken, and the chunks done.
        struct alignas (64) Counter
        {
            std::atomic<int> value { 0 };
        };
        Counter next[num_steps];
        Counter finished;

        Slot& slot_of (int chunk) const noexcept { return slots[chunk % num_slots]; }

        static std::int64_t progress_of (int chunk, int steps_done) noexcept
        {
            return (std::int64_t) chunk * num_steps + steps_done;
        }

        void operator() (bool caller) noexcept { work (caller); }

        /** Runs steps until every chunk is done (the calling thread) or until no step is
            left to take (a worker). A worker may still be here after the render returned:
            then every step was taken, so it touches only this object's counters (and reads
            the slots' progress, which it can no longer claim) and leaves. A thread that
            finds nothing to take spins a short while, then naps: yielding instead would
            keep it competing for a core with the thread that holds the step needed next,
            and with the host's threads.
            Allocates nothing, takes no lock. */
        void work (bool caller) noexcept
        {
            juce::ScopedNoDenormals no_denormals;

            if (caller)
                _run_ladder();

            using Clock = std::chrono::steady_clock;
            auto idle_since = Clock::time_point();
            bool napping = false;

            for (int idle = 0;;)
            {
                if (caller ? finished.value.load() >= num_chunks : next[finish_step].value.load() >= num_chunks)
                    return;

                if (_take_one())
                {
                    idle = 0;
                    napping = false;
                    continue;
                }

                // Another thread holds the step that is needed next. Once a thread has
                // napped it only looks between naps until it finds work again.
                if (napping)
                {
                    std::this_thread::sleep_for (nap_time);
                    continue;
                }

                if (idle++ % 16 == 0)
                {
                    const auto now = Clock::now();

                    if (idle == 1)
                        idle_since = now;
                    else if (now - idle_since > spin_time)
                        napping = true;
                }

               #if ORMO_FAST_MATH_SSE2
                _mm_pause();
               #endif
            }
        }

        // A fraction of a chunk's time in the ladder, and a nap shorter than one: a thread
        // that waited that long is not needed at once.
        static constexpr std::chrono::microseconds spin_time { 10 };
        static constexpr std::chrono::microseconds nap_time { 20 };

    private:
        /** The calling thread takes the ladder's chunks one after the other and nothing
            else while inputs are ready for it: the ladder is the one serial chain, and on
            one thread it keeps its state in that core's cache and its place on that core,
            instead of passing from thread to thread whenever its inputs came late. While
            the next chunk is not ready it takes only steps that chunk (or an earlier one)
            still waits for, so it never starts anything the ladder would wait behind, and
            the render also ends when no worker comes. */
        void _run_ladder() noexcept
        {
            for (int chunk = 0; chunk < num_chunks;)
            {
                if (_try (ladder_step, chunk))
                    ++chunk;
                else if (! _feed (chunk))
                {
                   #if ORMO_FAST_MATH_SSE2
                    _mm_pause();
                   #endif
                }
            }
        }

        /** Takes one step that the ladder's chunk still waits for, if one is free: one
            of its own earlier steps, or the end of the chunk whose slot it needs. */
        bool _feed (int ladder_chunk) noexcept
        {
            static constexpr int order[] = { split_step, position_step, mix_step, pitch_step, finish_step };

            for (auto step : order)
            {
                const auto chunk = next[step].value.load();
                const auto needed = step == finish_step ? chunk + num_slots <= ladder_chunk : chunk <= ladder_chunk;
                if (needed && _try (step, chunk))
                    return true;
            }

            return false;
        }

        /** The first step this thread can take after the ladder: what feeds it, then the
            rest. */
        bool _take_one() noexcept
        {
            static constexpr int order[] = { split_step, position_step, mix_step, pitch_step, finish_step };

            for (auto step : order)
                if (_try (step, next[step].value.load()))
                    return true;

            return false;
        }

        /** Runs the step of a chunk if it is that step's next chunk, its turn has come and
            no other thread took it first. */
        bool _try (int step, int chunk) noexcept
        {
            if (chunk >= num_chunks || ! _is_ready (step, chunk) || ! next[step].value.compare_exchange_strong (chunk, chunk + 1))
                return false;

            _run (step, chunk);
            slot_of (chunk).progress.store (progress_of (chunk, step + 1));

            if (step == finish_step)
                finished.value.fetch_add (1);

            return true;
        }

        bool _is_ready (int step, int chunk) const noexcept
        {
            const auto progress = slot_of (chunk).progress.load();

            // A new chunk needs the slot's earlier chunk done with.
            if (step == 0)
                return progress == progress_of (chunk - num_slots, num_steps);

            if (progress != progress_of (chunk, step))
                return false;

            return ! is_serial (step) || chunk == 0
                   || slot_of (chunk - 1).progress.load() >= progress_of (chunk - 1, step + 1);
        }

        void _run (int step, int chunk) noexcept
        {
            auto& slot = slot_of (chunk);
            const auto j0 = chunk * chunk_size;
            const auto n = std::min (chunk_size, num_samples - j0);

            switch (step)
            {
                case pitch_step: _pitch (slot, j0, n); break;
                case position_step: _positions (slot, j0, n); break;
                case mix_step: _mix (slot, j0, n); break;
                case split_step: _split (slot, n); break;
                case ladder_step: _ladder (slot, j0, n); break;
                case finish_step: _finish (slot, j0, n); break;
                default: break;
            }
        }

        /** The play-position step of each layer still sounding: a power per layer, rounded
            once (the rounding of the exponent matters, it adds up over a whole kick). */
        void _pitch (Slot& slot, int j0, int n) noexcept
        {
            times (j0, rate, slot.t, slot.tf, n);

            float pc[chunk_size];
            auto curve = curves[KickRender::pitch_curve];
            curve.values_at (slot.tf, pc, n);

            bool held = true;
            for (int k = 0; k < n; ++k)
            {
                pc[k] = 6.0f * pc[k] - 3.0f;
                held = held && pc[k] == pc[0];
            }

            // The layers whose increments move, all in one pass over the pitch values.
            float exponents[KickRender::num_layers];
            float* moving[KickRender::num_layers];
            int num_moving = 0;

            for (int i = 0; i < KickRender::num_layers; ++i)
            {
                if (! layers[i].active || ended[i].load (std::memory_order_relaxed))
                    continue;

                auto* increment = slot.increment[i];

                if (held)
                {
                    std::fill (increment, increment + n, exact_exp2 (layers[i].pitch_exponent + pc[0]));
                }
                else
                {
                    exponents[num_moving] = layers[i].pitch_exponent;
                    moving[num_moving++] = increment;
                }
            }

            exp2_of_sums (exponents, moving, num_moving, pc, n);
        }

        /** Each layer runs its own play position forward (not past the kick's last sample);
            the three in one loop, so that their chains of additions run side by side. */
        void _positions (Slot& slot, int j0, int n) noexcept
        {
            const auto advancing = j0 + n == num_samples ? n - 1 : n;
            auto& reading = positions.reading;
            double acc[KickRender::num_layers];
            const float* increment[KickRender::num_layers];
            double* position[KickRender::num_layers];

            // Layers that are not read run along with the others (the loop stays the same),
            // on whatever their arrays hold; their results are not used.
            for (int i = 0; i < KickRender::num_layers; ++i)
            {
                slot.read[i] = reading[i];
                acc[i] = positions.acc[i];
                increment[i] = slot.increment[i];
                position[i] = slot.position[i];
            }

            const LayerReader* layer = layers;

            for (int k = 0; k < n; ++k)
            {
                for (int i = 0; i < KickRender::num_layers; ++i)
                    position[i][k] = layer[i].position_at_zero + acc[i] * layer[i].position_per_step;

                if (k < advancing)
                    for (int i = 0; i < KickRender::num_layers; ++i)
                        acc[i] += (double) increment[i][k];
            }

            for (int i = 0; i < KickRender::num_layers; ++i)
            {
                if (! reading[i])
                    continue;

                positions.acc[i] = acc[i];

                // Play positions only grow: once past the end the layer stays silent.
                if (layer[i].position_at_zero + acc[i] * layer[i].position_per_step > layer[i].length)
                {
                    reading[i] = false;
                    ended[i].store (true, std::memory_order_relaxed);
                }
            }
        }

        void _mix (Slot& slot, int j0, int n) noexcept
        {
            float a1[chunk_size], b1[chunk_size], a2[chunk_size], b2[chunk_size];
            fade_1.pairs (j0, slot.t, n, a1, b1);
            fade_2.pairs (j0, slot.t, n, a2, b2);

            float values[KickRender::num_layers][chunk_size];

            for (int i = 0; i < KickRender::num_layers; ++i)
            {
                if (slot.read[i])
                    layers[i].read (slot.position[i], values[i], n);
                else
                    std::fill (values[i], values[i] + n, 0.0f);
            }

            auto* mix = slot.ladder_in;
            for (int k = 0; k < n; ++k)
                mix[k] = a2[k] * (a1[k] * values[0][k] + b1[k] * values[1][k]) + b2[k] * values[2][k];

            // Cutoff, resonance and drive once per control interval, at its first sample.
            auto cutoff = curves[KickRender::cutoff_curve];
            auto resonance = curves[KickRender::resonance_curve];
            auto drive = curves[KickRender::drive_curve];

            for (int b = 0; b * block_size < n; ++b)
            {
                auto& control = slot.control[b];
                const auto time = slot.tf[b * block_size];
                const auto c = cutoff.value_at (time);
                const auto r = resonance.value_at (time);
                const auto d = drive.value_at (time);

                if (b > 0 && c == slot.control[b - 1].c && r == slot.control[b - 1].r && d == slot.control[b - 1].d)
                {
                    control = slot.control[b - 1];
                    continue;
                }

                control.c = c;
                control.r = r;
                control.d = d;
                control.post = 1.0f + 6.0f * d * d;
                control.targets = MoogFilter::targets_for (omega_factor, cutoff_range->convertFrom0to1 (c), r,
                                                           std::pow (2.0f, 4.321928f * d));
            }
        }

        void _split (Slot& slot, int n) noexcept
        {
            if (bypass)
                return;

            auto* in = slot.ladder_in;

            if (split)
                crossover.split (in, slot.low, n);

            for (int b = 0; b * block_size < n; ++b)
            {
                auto* block = in + b * block_size;
                MoogFilter::drive_inputs (slot.control[b].targets.drive, block, block, std::min (block_size, n - b * block_size));
            }
        }

        /** Nothing but the ladder, its output as it comes. */
        void _ladder (Slot& slot, int j0, int n) noexcept
        {
            auto& ladder = *filter;

            for (int b = 0; b * block_size < n; ++b)
            {
                const auto offset = b * block_size;
                const auto count = std::min (block_size, n - offset);

                // At the kick's first sample both ramps jump to their targets and the state
                // starts from zero.
                ladder.set_targets (slot.control[b].targets);
                if (j0 + offset == 0)
                    ladder.reset();

                const auto* in = slot.ladder_in + offset;
                auto* y = slot.y + offset;

                if (bypass)
                    std::copy (in, in + count, y);
                else
                    ladder.run_regrouped (in, count, [] (int) noexcept {}, [y] (int k, float filtered) noexcept { y[k] = filtered; });

                if (feed != nullptr)
                {
                    const auto j = j0 + offset;
                    std::copy (in, in + count, feed->inputs.data() + j);
                    std::copy (y, y + count, feed->outputs.data() + j);
                    feed->targets[(size_t) (j / block_size)] = slot.control[b].targets;
                }
            }
        }

        void _finish (Slot& slot, int j0, int n) noexcept
        {
            auto* y = slot.y;

            // The filter's post gain and limit, and the low band added back.
            if (! bypass)
            {
                for (int b = 0; b * block_size < n; ++b)
                {
                    const auto offset = b * block_size;
                    const auto end = std::min (offset + block_size, n);
                    const auto post = slot.control[b].post;

                    if (split)
                        for (int k = offset; k < end; ++k)
                            y[k] = limit (y[k] * post, 20.0f) + slot.low[k];
                    else
                        for (int k = offset; k < end; ++k)
                            y[k] = limit (y[k] * post, 20.0f);
                }
            }

            float v_gain[chunk_size], v_glue[chunk_size];
            auto gain = curves[KickRender::gain_curve];
            auto glue_curve = curves[KickRender::glue_curve];
            gain.values_at (slot.tf, v_gain, n);
            glue_curve.values_at (slot.tf, v_glue, n);

            float ao[chunk_size], bo[chunk_size];
            fade_out.pairs (j0, slot.t, n, ao, bo);

            float glue_drive[chunk_size], level[chunk_size];
            glue_factors (v_glue, glue_drive, level, n);

            for (int k = 0; k < n; ++k)
                level[k] = v_gain[k] * level[k];

            glue (y, v_glue, glue_drive, level, ao, clip, out + j0, n);

            // The last guard: whatever a state put into the layers, the kick never carries
            // a sample that is not a finite number.
            zero_non_finite (out + j0, n);
        }
    };
} // namespace

/** The slots of the chunks in flight and the renders' own state, kept from one render to
    the next. A render's state stays as it is until the workers left it, which may be after
    the render returned, or after the renderer went: the workers taken for a run keep it. */
struct KickRender::Scratch
{
    Scratch() : slots (new Slot[num_slots]()) {}

    std::unique_ptr<Slot[]> slots;
    std::optional<Pipeline> pipelines[RenderWorkers::num_places];
    RenderWorkers::Runs runs;
};

KickRender::KickRender (int max_workers)
    : _max_workers (max_workers)
{
}

KickRender::~KickRender() = default;

int KickRender::get_num_threads() const
{
    const auto pool = _workers.has_value() ? (*_workers)->get_num_workers() : RenderWorkers::default_num_workers();
    return 1 + (_max_workers >= 0 ? std::min (_max_workers, pool) : pool);
}

int KickRender::get_kick_length() const
{
    const double rate = render_rate;

    if (! is_usable_rate (rate))
        return samples_before_rate_known;

    // NaN layer times are ignored, so the kick stays within 11 s and one sample.
    double longest = 0.0;

    for (int i = 0; i < num_layers; ++i)
    {
        const auto& playback = playable (waves[i].playback);
        const auto ratio = std::pow (2.0f, layers[i].pitch * one_twelfth);
        const auto seconds = ((double) playback.length + (double) playback.start + 100.0)
                             / ((double) ratio * playback.sample_rate);

        if (seconds > longest)
            longest = seconds;
    }

    const auto n = std::trunc (std::min (longest + 5.0, 10.0) * rate + 1.0) + std::trunc (rate);
    return (int) n;
}

std::shared_ptr<juce::Array<float>> KickRender::render()
{
    const bool was_busy = busy.exchange (true);
    auto result = std::make_shared<juce::Array<float>>();

    {
        juce::ScopedNoDenormals no_denormals;
        ++render_count;

        const double rate = render_rate;

        if (! is_usable_rate (rate))
        {
            result->insertMultiple (0, 0.0f, samples_before_rate_known);
            ++render_count;
        }
        else
        {
            const auto num_samples = get_kick_length();
            result->insertMultiple (0, 0.0f, num_samples);
            _render_samples (result->getRawDataPointer(), num_samples);

            const auto hz = PitchEstimator::estimate (*result, rate);
            pitch_note_text = PitchEstimator::note_text (hz);
            pitch_hz_text = PitchEstimator::hz_text (hz);
        }
    }

    busy.exchange (was_busy);
    return result;
}

std::shared_ptr<juce::Array<float>> KickRender::render_recording_ladder (LadderFeed& feed)
{
    const auto n = is_usable_rate (render_rate) ? get_kick_length() : 0;
    feed = LadderFeed();
    feed.rate = render_rate;
    feed.inputs.resize ((size_t) n);
    feed.outputs.resize ((size_t) n);
    feed.targets.resize ((size_t) ((n + block_size - 1) / block_size));

    _feed = &feed;
    auto kick = render();
    _feed = nullptr;
    return kick;
}

void KickRender::_render_samples (float* out, int num_samples)
{
    // The process's threads start with its first render that has samples to make.
    if (_scratch == nullptr)
    {
        _scratch = std::make_shared<Scratch>();
        _workers.emplace();
    }

    const double rate = render_rate;
    const double inv_rate = 1.0 / rate;

    const auto place = _scratch->runs.vacate_next_place();
    auto& pipeline = _scratch->pipelines[place].emplace();
    pipeline.rate = rate;
    pipeline.num_samples = num_samples;
    pipeline.num_chunks = (num_samples + chunk_size - 1) / chunk_size;
    pipeline.out = out;
    pipeline.slots = _scratch->slots.get();

    for (int s = 0; s < num_slots; ++s)
        pipeline.slots[s].progress.store (Pipeline::progress_of (s - num_slots, num_steps));

    for (int i = 0; i < num_curves; ++i)
        pipeline.curves[i] = CurveTimeIterator (curves[i].points, curves[i].amount, true);

    for (int i = 0; i < num_layers; ++i)
    {
        const auto& playback = playable (waves[i].playback);
        auto& layer = pipeline.layers[i];
        const auto gain_db = layers[i].gain_db;
        const auto layer_gain = gain_db > -100.0f ? std::pow (10.0f, gain_db * 0.05f) : 0.0f;

        layer.data = playback.samples.begin();
        layer.length = (double) playback.length;
        layer.position_at_zero = ((double) layers[i].offset + (double) layers[i].phase) * playback.sample_rate
                                 - (double) playback.start;
        layer.position_per_step = playback.sample_rate * inv_rate;
        layer.gain = layer_gain;
        layer.pitch_exponent = layers[i].pitch * one_twelfth;
        // A layer that is off or at no gain contributes exact zeros without being read.
        layer.active = layer_on[i] && layer_gain != 0.0f;
        pipeline.positions.reading[i] = layer.active;
    }

    pipeline.cutoff_range = &cutoff_range;
    pipeline.crossover = CrossoverSplit (crossover_hz, rate);
    pipeline.fade_1 = Fade (fade_1_center, fade_1_length, rate);
    pipeline.fade_2 = Fade (fade_2_center, fade_2_length, rate);
    pipeline.fade_out = Fade (fade_out_center, fade_out_length, rate);

    filter.set_sample_rate (rate);
    filter.reset();
    pipeline.filter = &filter;
    pipeline.omega_factor = filter.omega_factor;

    // Without cutoff points the cutoff value never moves: the bypass holds for the whole kick.
    const bool cutoff_has_points = curves[cutoff_curve].points != nullptr && ! curves[cutoff_curve].points->isEmpty();
    auto cutoff_at_start = pipeline.curves[cutoff_curve];
    pipeline.bypass = cutoff_at_start.value_at (0.0f) == 1.0f && ! cutoff_has_points;
    pipeline.split = punch_protect && ! pipeline.bypass;
    pipeline.clip = clip;
    if (_feed != nullptr && _feed->inputs.size() == (size_t) num_samples)
    {
        pipeline.feed = _feed;
        _feed->bypass = pipeline.bypass;
    }

    const auto max_workers = _max_workers >= 0 ? _max_workers : std::numeric_limits<int>::max();
    const auto taken = (*_workers)->run (std::shared_ptr<RenderWorkers::Runs> (_scratch, &_scratch->runs), place, pipeline, max_workers);
    _last_num_threads = 1 + taken;
}
} // namespace ormo
