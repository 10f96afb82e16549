// Times loading host states on the message thread, decoding included: the product's own
// start-up patch "INIT", a state with every part at its bound, a state filled up to the
// element bound with sources that the load trims away, and the largest state the plug-in
// accepts: every part at its bound and three layers of the longest sample it stores (at
// 192 kHz). Also prints the process's peak memory during the loads, and the time the host's
// state request takes once the state is loaded. The instrument is prepared to play at
// 192 kHz first, as a host prepares it: every load then ends with the kick's render at
// that rate, which the host's set-state call waits for.
//
// Arguments: words of the case names to run (all cases without any), e.g. "largest".
// After a case above 100 MB, its load's passes are timed one by one, with the floors of
// the memory work they do on this machine.

#include "engine/ModSrcRegistry.h"
#include "engine/ModStripState.h"
#include "engine/ModulationRegistry.h"
#include "foundation/LargeMemory.h"
#include "foundation/ParallelRanges.h"
#include "foundation/ReleasePool.h"
#include "kick/SampleDecoder.h"
#include "kick/VornModel.h"
#include "kick/VornProcessor.h"
#include "state/ID.h"
#include "state/VTHelpers.h"
#include "state/XmlBinaryValues.h"
#include "state/XmlBlockWriter.h"
#include "state/XmlBounds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace ormo;

constexpr int runs = 7;
constexpr int runs_of_huge_states = 3; // above 100 MB, without a warm-up load
constexpr double highest_rate = 192000.0;
constexpr double host_rate = 192000.0; // the highest a host commonly runs at: the longest render

/** A state tree and its block. */
struct State
{
    juce::ValueTree tree;
    juce::MemoryBlock block;
};

struct Case
{
    juce::String name;
    std::function<State()> make; // made right before its loads, freed after them
    std::function<juce::String (VornModel&)> check; // empty when the load gave what was meant
};

/** Starts a new measure of the process's peak resident memory (Linux). */
void reset_peak_memory()
{
    if (auto* file = std::fopen ("/proc/self/clear_refs", "w"))
    {
        std::fputs ("5", file);
        std::fclose (file);
    }
}

/** The process's peak resident memory since the last reset, in MB; -1 when unknown. */
double peak_memory_mb()
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith ("VmHWM:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue() / 1024.0;
    return -1.0;
}

/** The factory content, made by the product's own tool, as a fresh install holds it. */
juce::MemoryBlock init_patch (const juce::File& data_folder)
{
    juce::ChildProcess tool;
    if (! tool.start (juce::StringArray { KETTRIMA_FACTORY_TOOL, data_folder.getFullPathName() }) || ! tool.waitForProcessToFinish (120000)
        || tool.getExitCode() != 0)
        return {};
    juce::MemoryBlock bytes;
    data_folder.getChildFile ("Factory Patches/INIT.Kettrima").loadFileAsData (bytes);
    return bytes;
}

int count_elements (const juce::ValueTree& tree)
{
    return 1 + VTHelpers::count_descendants (tree, std::numeric_limits<int>::max() / 2);
}

/** Every part at its bound: four main envelopes and 24 curve sources, 24 routes and 1000
    points per curve; with `longest_layers`, also three layers of the longest sample the
    plug-in stores (at 192 kHz), otherwise the layers as they are. */
juce::ValueTree state_at_bounds (VornModel& model, juce::Random& random, bool longest_layers)
{
    auto state = model.apvts->copyState();
    auto parts = state.getChildWithName (ID::PARTS);

    auto strip = parts.getChildWithName (ID::MOD_SRC_TREE);
    auto routes = parts.getChildWithName (ID::MODULATIONS_TREE);
    strip.removeAllChildren (nullptr);
    routes.removeAllChildren (nullptr);

    const auto envelope = model.mod_src_registry->get_info (ID::MAIN_ADSR_TYPE_ID.toString());
    for (int i = 0; i < envelope.max_in_strip; ++i)
        strip.appendChild (VTHelpers::assign_fresh_uuid_recursively (envelope.default_tree.createCopy()), nullptr);

    const auto curve_source = model.mod_src_registry->get_info (ID::VORN_CURVE_TYPE_ID.toString());
    for (int i = 0; i < curve_source.max_in_strip; ++i)
    {
        const auto& kind = VornCurve::kinds[(size_t) i % VornCurve::kinds.size()];
        auto source = VTHelpers::assign_fresh_uuid_recursively (curve_source.default_tree.createCopy());
        source.setProperty (ID::VORN_CURVE_TARGET_ID, kind.param_id, nullptr);
        strip.appendChild (source, nullptr);

        auto entry = VTHelpers::make_unique_value_tree (ID::MODULATION_TYPE_ID);
        entry.setProperty (ID::MOD_SRC_OBJECT_ID, VTHelpers::get_object_id_as_string (source), nullptr);
        entry.setProperty (ID::MOD_DEST_OBJECT_ID, kind.param_id, nullptr);
        entry.setProperty (ID::PARAM_TYPE_ID, "mod_depth", nullptr);
        entry.setProperty (ID::VALUE, 1.0, nullptr);
        routes.appendChild (entry, nullptr);
    }

    for (const auto& kind : VornCurve::kinds)
    {
        auto curve = parts.getChildWithName (kind.type);
        curve.removeAllChildren (nullptr);
        for (int i = 0; i < VornCurve::max_elements; ++i)
        {
            auto point = VTHelpers::make_unique_value_tree (VornCurve::VORN_CURVE_POINT_ID);
            point.setProperty (VornCurve::VORN_CURVE_TIME_ID, random.nextDouble() * 10.0, nullptr);
            point.setProperty (VornCurve::VORN_CURVE_VALUE_ID, random.nextDouble() * 2.0 - 1.0, nullptr);
            curve.appendChild (point, nullptr);
        }
    }

    if (! longest_layers)
        return state;

    const auto length = (int) SampleDecoder::max_stored_samples (highest_rate);
    std::vector<float> samples ((size_t) length);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.99f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * (double) i / highest_rate);
    for (auto* type : WaveState::layer_types)
    {
        auto layer = parts.getChildWithName (type);
        layer.removeAllChildren (nullptr);
        auto source = VTHelpers::make_unique_value_tree (WaveState::SRC_ID);
        source.setProperty (WaveState::FILE_PATH_ID, "/Library/Application Support/Quilmora/Kettrima/Samples/long.wav", nullptr);
        source.setProperty (WaveState::WAVE_DATA_ID, WaveState::to_stored_data (samples.data(), length), nullptr);
        source.setProperty (WaveState::SRC_SAMPLE_RATE, highest_rate, nullptr);
        layer.appendChild (source, nullptr);
    }
    return state;
}

/** The start-up state with empty main envelopes added up to the element bound: all but
    the bound's four are trimmed away by the load. */
juce::ValueTree trimmed_state (VornModel& model, const juce::ValueTree& init)
{
    auto state = init.createCopy();
    auto strip = state.getChildWithName (ID::PARTS).getChildWithName (ID::MOD_SRC_TREE);
    for (int n = model.the_state->xml_bounds.max_elements - count_elements (state); --n >= 0;)
        strip.appendChild (juce::ValueTree (ID::MAIN_ADSR_TYPE_ID), nullptr);
    return state;
}

State encoded (juce::ValueTree tree)
{
    auto block = TheState::encode_state (tree, true);
    return { std::move (tree), std::move (block) };
}

double median (std::vector<double> seconds)
{
    std::sort (seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

/** Median time of one load. */
double median_load_seconds (VornModel& model, const juce::MemoryBlock& block)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    const bool huge = block.getSize() > 100 * 1000 * 1000;
    std::vector<double> seconds;
    for (int run = huge ? 1 : 0; run <= (huge ? runs_of_huge_states : runs); ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        model.the_state->set_plugin_state (block.getData(), (int) block.getSize(), true, {});
        const auto end = std::chrono::steady_clock::now();
        if (run > 0) // the first run warms up
            seconds.push_back (std::chrono::duration<double> (end - start).count());
        model.undo_manager->clearUndoHistory();
        pool->sweep();
    }
    return median (seconds);
}

/** Median time of the host's state request; `size` gets the size of the last block. */
double median_save_seconds (juce::AudioProcessor& processor, bool huge, size_t& size)
{
    std::vector<double> seconds;
    for (int run = huge ? 1 : 0; run <= (huge ? runs_of_huge_states : runs); ++run)
    {
        juce::MemoryBlock saved;
        const auto start = std::chrono::steady_clock::now();
        processor.getStateInformation (saved);
        const auto end = std::chrono::steady_clock::now();
        if (run > 0)
            seconds.push_back (std::chrono::duration<double> (end - start).count());
        size = saved.getSize();
    }
    return median (seconds);
}

double seconds_of (const std::function<void()>& pass)
{
    const auto start = std::chrono::steady_clock::now();
    pass();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** The machine's counters of large pages (Linux, whole system): pages given on a fault,
    faults that fell back to small pages, and waits for the kernel to make room for one.
    Large pages are fast to fill only while the kernel has them free. */
struct LargePageCounts
{
    long long given = 0, fell_back = 0, compaction_stalls = 0;

    static LargePageCounts now()
    {
        LargePageCounts counts;
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/vmstat").loadFileAsString());
        for (const auto& line : lines)
        {
            const auto value = line.fromFirstOccurrenceOf (" ", false, false).getLargeIntValue();
            if (line.startsWith ("thp_fault_alloc "))
                counts.given = value;
            else if (line.startsWith ("thp_fault_fallback "))
                counts.fell_back = value;
            else if (line.startsWith ("compact_stall "))
                counts.compaction_stalls = value;
        }
        return counts;
    }

    /** What happened since `before`, as a line's end. */
    juce::String since (const LargePageCounts& before) const
    {
        return juce::String (given - before.given) + " given, " + juce::String (fell_back - before.fell_back) + " fell back to small pages, "
               + juce::String (compaction_stalls - before.compaction_stalls) + " compaction stalls";
    }
};

/** The load's passes over a large block one by one, each once, as the load makes them,
    and the floors of the memory work they do: where the time of a large load goes. */
void print_passes (VornModel& model, const juce::MemoryBlock& block, double load_seconds, double save_seconds, const juce::String& large_pages_of_loads)
{
    const auto before_passes = LargePageCounts::now();
    const char* text = nullptr;
    size_t length = 0;
    if (! XmlBounds::text_of_block (block.getData(), (int) block.getSize(), text, length))
        return;
    const auto max_bytes = model.the_state->get_max_state_bytes();
    std::vector<XmlBounds::Span> expected;
    std::unique_ptr<XmlBinaryValues> binary;
    std::unique_ptr<juce::XmlElement> xml;
    juce::ValueTree tree;
    std::vector<std::shared_ptr<SamplePlayback>> playbacks;
    size_t decoded_bytes = 0;

    struct Row
    {
        const char* name;
        double seconds;
    };
    std::vector<Row> rows;
    rows.push_back ({ "find the binary values (steps over them)", seconds_of ([&] { expected = model.the_state->xml_bounds.expected_binary_values (text, length); }) });
    rows.push_back ({ "decode them, every character checked (new memory)", seconds_of ([&] { binary = std::make_unique<XmlBinaryValues> (text, length, expected, max_bytes); }) });
    rows.push_back ({ "check the rest of the text (UTF-8, bounds)", seconds_of ([&] {
                          std::vector<XmlBounds::Span> spans;
                          if (! XmlBounds::is_valid_utf8 (binary->text(), binary->text_length()) || model.the_state->xml_bounds.check (binary->text(), binary->text_length(), &spans).isNotEmpty())
                              std::fprintf (stderr, "the rest of the text was refused\n");
                      }) });
    rows.push_back ({ "parse the rest, build the tree, move the data in", seconds_of ([&] {
                          xml = juce::parseXML (juce::String::fromUTF8 (binary->text(), (int) binary->text_length()));
                          tree = juce::ValueTree::fromXml (*xml);
                          binary->restore (tree);
                      }) });
    rows.push_back ({ "build the layers' playbacks with their peaks (new memory)", seconds_of ([&] {
                          for (auto* type : WaveState::layer_types)
                          {
                              const auto source = tree.getChildWithName (ID::PARTS).getChildWithName (type).getChild (0);
                              float peak = 0.0f;
                              playbacks.push_back (SamplePlayback::from_stored_data (source[WaveState::WAVE_DATA_ID], (double) source[WaveState::SRC_SAMPLE_RATE], &peak));
                              decoded_bytes += source[WaveState::WAVE_DATA_ID].getBinaryData()->getSize();
                          }
                      }) });
    rows.push_back ({ "render the kick (the load's last step, at the host's rate)", seconds_of ([&] {
                          model.synth->set_needs_update();
                          model.synth->update_now();
                      }) });
    rows.push_back ({ "the whole load (the median above, its parts and the applying)", load_seconds });
    const auto large_pages_of_passes = LargePageCounts::now().since (before_passes);

    // Floors: the same amount of new memory written once, and read once, on the same
    // threads; the memory both as plain allocations give it and in large pages, as the
    // load asks for it (the lower one is the floor the passes can meet).
    const auto write_new = [] (size_t bytes, bool large_pages) {
        return seconds_of ([bytes, large_pages] {
            std::unique_ptr<char, LargeMemory::Free> memory (static_cast<char*> (large_pages ? LargeMemory::allocate (bytes) : std::malloc (bytes)));
            ParallelRanges::run (bytes, (size_t) 16 << 20, [&] (size_t first, size_t last, size_t) { std::memset (memory.get() + first, 1, last - first); });
        });
    };
    double floor_plain = 0.0, floor_large = 0.0;
    LargePageCounts before_floor, after_floor;
    for (int i = 0; i < 2; ++i) // twice each, as the load writes it twice: decoded data and playbacks
    {
        floor_plain += 0.5 * write_new (decoded_bytes, false);
        const auto before = LargePageCounts::now();
        floor_large += 0.5 * write_new (decoded_bytes, true);
        const auto after = LargePageCounts::now();
        after_floor = { after_floor.given + after.given - before.given, after_floor.fell_back + after.fell_back - before.fell_back,
                        after_floor.compaction_stalls + after.compaction_stalls - before.compaction_stalls };
    }
    const auto floor_read = seconds_of ([&] {
        std::vector<size_t> zeros (ParallelRanges::num_ranges (length, (size_t) 16 << 20), 0);
        ParallelRanges::run (length, (size_t) 16 << 20, [&] (size_t first, size_t last, size_t part) {
            zeros[part] = (size_t) std::count (text + first, text + last, '\0');
        });
    });

    // The save's own pass: every value encoded into new memory.
    double encode_seconds = 0.0;
    for (auto* type : WaveState::layer_types)
    {
        const auto source = tree.getChildWithName (ID::PARTS).getChildWithName (type).getChild (0);
        const auto* data = source[WaveState::WAVE_DATA_ID].getBinaryData();
        encode_seconds += seconds_of ([data] { // into a block made as the save makes its own
            juce::MemoryBlock chars (XmlBinaryValues::encoded_length (data->getSize()), false);
            LargeMemory::advise (chars.getData(), chars.getSize());
            XmlBinaryValues::encode (data->getData(), data->getSize(), static_cast<char*> (chars.getData()));
        });
    }

    std::printf ("\nThe largest load pass by pass (each once; %zu threads share a pass):\n", ParallelRanges::num_threads (length, (size_t) 16 << 20));
    for (const auto& row : rows)
        std::printf ("  %-66s %10.1f ms\n", row.name, row.seconds * 1.0e3);
    std::printf ("  floors: %.0f MB of new memory written once (mean of two) %.1f ms plain, %.1f ms in large pages,\n"
                 "          the %.0f MB block read once %.1f ms\n",
                 (double) decoded_bytes / 1.0e6, floor_plain * 1.0e3, floor_large * 1.0e3, (double) length / 1.0e6, floor_read * 1.0e3);
    std::printf ("  large pages (counted for the whole machine): the loads above %s;\n"
                 "          these passes %s; the floor in large pages %s\n",
                 large_pages_of_loads.toRawUTF8(), large_pages_of_passes.toRawUTF8(), after_floor.since (before_floor).toRawUTF8());
    std::printf ("The largest save: encoding the values into new memory %.1f ms, the whole save (the median above) %.1f ms\n",
                 encode_seconds * 1.0e3, save_seconds * 1.0e3);
}

juce::String machine_load()
{
    juce::String line;
    if (juce::File ("/proc/loadavg").existsAsFile())
        line = juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
    return "load average " + (line.isEmpty() ? juce::String ("unknown") : line) + " (1 min) on "
           + juce::String ((int) std::thread::hardware_concurrency()) + " cores, shared with other work";
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray wanted;
    for (int i = 1; i < argc; ++i)
        wanted.add (argv[i]);

    // The instrument's folders and log go to a scratch folder, not the user's.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kettrima-bench-state", {});
    scratch.createDirectory();
    setenv ("XDG_DATA_HOME", scratch.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_STATE_HOME", scratch.getChildFile ("state").getFullPathName().toRawUTF8(), 1);
    const auto data_folder = scratch.getChildFile ("data/Application Support/Quilmora/Kettrima");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce_init;
        const auto init = init_patch (data_folder);
        std::unique_ptr<VornProcessor> processor (dynamic_cast<VornProcessor*> (createPluginFilter()));
        if (init.isEmpty() || processor == nullptr)
        {
            std::fprintf (stderr, "could not make the factory content or the instrument\n");
            result = 1;
        }
        else
        {
            auto& model = *processor->model;
            processor->prepareToPlay (host_rate, 512);
            juce::Random random (0x4b657474);
            const auto init_tree = juce::ValueTree::fromXml (*juce::AudioProcessor::getXmlFromBinary (init.getData(), (int) init.getSize()));

            auto bounds_hold = [] (bool longest_layers) {
                return [longest_layers] (VornModel& m) -> juce::String {
                    if (m.mod_strip_state->get_value_tree().getNumChildren() != 28 || m.modulation_registry->get_value_tree().getNumChildren() != 24)
                        return "the strip or the routing was trimmed";
                    for (const auto& kind : VornCurve::kinds)
                        if (m.curves_by_param_id[kind.param_id]->get_num_points() != VornCurve::max_elements)
                            return "a curve was refused";
                    if (longest_layers)
                        for (auto& layer : m.wave_states)
                            if (layer->playback.get_next()->length != (int) SampleDecoder::max_stored_samples (highest_rate))
                                return "a layer was refused";
                    return {};
                };
            };

            std::vector<Case> cases;
            cases.push_back ({ "INIT, the product's start-up patch", [&] { return State { init_tree, init }; }, {} });
            cases.push_back ({ "every part at its bound, INIT's layers",
                               [&] { return encoded (state_at_bounds (model, random, false)); }, bounds_hold (false) });
            cases.push_back ({ "element bound filled with sources the load trims",
                               [&] { return encoded (trimmed_state (model, init_tree)); },
                               [] (VornModel& m) -> juce::String {
                                   return m.mod_strip_state->get_value_tree().getNumChildren() == 4 + 6 ? juce::String() : "not trimmed to its bound";
                               } });
            cases.push_back ({ "largest accepted: the above, longest layers at 192 kHz",
                               [&] { return encoded (state_at_bounds (model, random, true)); }, bounds_hold (true) });

            std::printf ("Loading a host state on the message thread (decoding, checking, applying, rendering\n"
                         "the kick at %.0f kHz: the instrument is prepared to play at that rate),\n"
                         "median of %d loads after a warm-up load (%d loads, no warm-up, above 100 MB);\n"
                         "peak MB: the process's peak resident memory during the loads, the block included;\n"
                         "save ms: the host's state request right after (median as above), save MB its size;\n%s\n\n",
                         host_rate / 1000.0, runs, runs_of_huge_states, machine_load().toRawUTF8());
            std::printf ("%-56s %9s %9s %10s %10s %9s %14s\n", "state", "MB", "elements", "ms", "save ms", "save MB", "peak MB");
            for (const auto& c : cases)
            {
                if (! wanted.isEmpty() && ! std::any_of (wanted.begin(), wanted.end(), [&] (const auto& w) { return c.name.contains (w); }))
                    continue;
                auto state = c.make();
                const auto& block = state.block;
                const auto elements = count_elements (state.tree);
                state.tree = {};
                reset_peak_memory();
                const auto before_loads = LargePageCounts::now();
                const auto seconds = median_load_seconds (model, block);
                const auto large_pages_of_loads = LargePageCounts::now().since (before_loads);
                const auto peak = peak_memory_mb();
                auto problem = c.check ? c.check (model) : juce::String();
                size_t saved_size = 0;
                const auto save_seconds = median_save_seconds (*processor, block.getSize() > 100 * 1000 * 1000, saved_size);
                // The largest state's save holds what was loaded: its samples, give or take a few bytes.
                if (problem.isEmpty() && block.getSize() > 100 * 1000 * 1000 && std::abs ((double) saved_size - (double) block.getSize()) > 0.01 * (double) block.getSize() + 100000.0)
                    problem = "the saved state's size is far from the loaded one's";
                std::printf ("%-56s %9.2f %9d %10.1f %10.1f %9.2f %14.0f%s\n", c.name.toRawUTF8(), (double) block.getSize() / 1.0e6, elements,
                             seconds * 1.0e3, save_seconds * 1.0e3, (double) saved_size / 1.0e6, peak,
                             problem.isEmpty() ? "" : (" (" + problem + ")").toRawUTF8());
                std::fflush (stdout);
                if (problem.isNotEmpty())
                    result = 1;
                else if (block.getSize() > 100 * 1000 * 1000)
                    print_passes (model, block, seconds, save_seconds, large_pages_of_loads);
            }
        }
        processor.reset();
        juce::DeletedAtShutdown::deleteAll();
    }

    scratch.deleteRecursively();
    return result;
}
