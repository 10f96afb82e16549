// Pack creation: a folder of patch files becomes a pack archive.
#include "foundation/FileHelper.h"
#include "foundation/OrmoFile.h"
#include "foundation/Progress.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/TheLog.h"
#include "foundation/TheVST.h"
#include "kick/StateSizeLimit.h"
#include "kick/VornPack.h"
#include "kick/WaveState.h"
#include "kick/WavFileWriter.h"
#include "state/ID.h"
#include "state/TheState.h"

#include <memory>
#include <vector>

namespace ormo
{
namespace
{
using Outcome = std::pair<juce::File, juce::String>;

Outcome failure (const juce::String& text)
{
    return { juce::File(), text };
}

/** Removes the working folder unless the job got to its end. */
struct WorkingFolder
{
    ~WorkingFolder()
    {
        if (folder.getFullPathName().isNotEmpty())
            folder.deleteRecursively (false);
    }
    juce::File folder;
};

/** A patch file read whole, in pieces, so a cancel is heard while a large file comes in. */
struct ReadPatch
{
    juce::ValueTree tree;
    juce::String reason; // why it could not be read, for the log
    bool cancelled = false;
};

ReadPatch read_patch (const juce::File& file, const Progress& progress)
{
    ReadPatch out;
    const auto path = file.getFullPathName();
    if (! file.existsAsFile())
    {
        out.reason = "File does not exist: " + path;
        return out;
    }
    if (file.getSize() > max_state_bytes())
    {
        out.reason = "File is larger than any patch: " + path;
        return out;
    }
    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        out.reason = "Could not open file: " + path;
        return out;
    }

    juce::MemoryBlock bytes;
    constexpr int piece = 1 << 20;
    for (;;)
    {
        if (progress.is_cancelled())
        {
            out.cancelled = true;
            return out;
        }
        const auto before = bytes.getSize();
        bytes.setSize (before + (size_t) piece);
        const auto got = in.read (static_cast<char*> (bytes.getData()) + before, piece);
        bytes.setSize (before + (size_t) juce::jmax (0, got));
        if (got < piece || (juce::int64) bytes.getSize() > max_state_bytes())
            break;
    }
    if (in.getStatus().failed() || ! in.isExhausted() || (juce::int64) bytes.getSize() != file.getSize())
    {
        out.reason = "Could not read file: " + path;
        return out;
    }

    const auto xml = TheState::xml_from_block (bytes.getData(), (int) bytes.getSize(), max_state_bytes());
    if (xml == nullptr)
    {
        out.reason = "Invalid file format: " + path;
        return out;
    }
    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
    {
        out.reason = "Corrupt file format: " + path;
        return out;
    }
    if (tree.getType().toString() != TheVST::_preset_format_identifier)
    {
        out.reason = "Wrong file format: " + path;
        return out;
    }
    out.tree = tree;
    return out;
}

/** The layer's samples as stored: 32-bit little-endian floats; none when the data is
    absent, not binary or not a whole number of floats. */
std::vector<float> stored_samples (const juce::var& wave_data)
{
    std::vector<float> samples;
    const auto* block = wave_data.getBinaryData();
    if (block == nullptr || block->getSize() % 4 != 0)
        return samples;
    samples.resize (block->getSize() / 4);
    const auto* bytes = static_cast<const juce::uint8*> (block->getData());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto bits = juce::ByteOrder::littleEndianInt (bytes + 4 * i);
        std::memcpy (&samples[i], &bits, sizeof (float));
    }
    return samples;
}

/** A file's content for the archive builder, which reads it only while writing the
    archive: a read fails once the job is cancelled, which stops the builder. */
class CancellableFileStream : public juce::InputStream
{
public:
    CancellableFileStream (const juce::File& file, const Progress& progress, float fraction)
        : _file (file), _progress (progress), _fraction (fraction)
    {
    }

    juce::int64 getTotalLength() override { return _file.getSize(); }
    bool isExhausted() override { return _open() == nullptr || _in->isExhausted(); }
    juce::int64 getPosition() override { return _in != nullptr ? _in->getPosition() : 0; }
    bool setPosition (juce::int64 position) override { return _open() != nullptr && _in->setPosition (position); }

    int read (void* destination, int bytes) override
    {
        if (_progress.is_cancelled() || _open() == nullptr)
            return -1;
        if (! _reported)
        {
            _reported = true;
            _progress.report (_fraction);
        }
        const auto got = _in->read (destination, bytes);
        return _in->getStatus().failed() ? -1 : got;
    }

private:
    juce::FileInputStream* _open()
    {
        // Opened when the builder first needs it: one file open at a time.
        if (_in == nullptr && ! _failed)
        {
            _in = std::make_unique<juce::FileInputStream> (_file);
            if (! _in->openedOk())
            {
                _in.reset();
                _failed = true;
            }
        }
        return _in.get();
    }

    juce::File _file;
    const Progress& _progress;
    float _fraction;
    std::unique_ptr<juce::FileInputStream> _in;
    bool _failed = false;
    bool _reported = false;
};

/** The archive format the builder writes has 16-bit entry counts and 32-bit sizes and offsets. */
constexpr int max_entries = 65535;
constexpr juce::int64 max_archive_bytes = (juce::int64) 0xF0000000;
} // namespace

Outcome VornPack::create_pack_from_folder_of_presets (const juce::File& folder, Progress& progress)
{
    const auto cancelled = [] {
        TheLog::log_static_msg ("Create Pack: cancelled");
        return failure (creation_cancelled);
    };

    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return failure ("This is not a directory of presets.");
    const auto name = folder.getFileName();
    if (name.isEmpty())
        return failure ("The directory has no name to give the pack.");

    TheLog::log_static_msg ("Create Pack: collect presets...");
    const auto patches = FileHelper::find_all_files_in_dir_matching_extensions (folder, true, { TheVST::_preset_suffix });
    if (patches.isEmpty())
        return failure ("The directory does not contain any preset.");

    TheLog::log_static_msg ("Create Pack: verify that names are unique...");
    juce::StringArray names;
    for (const auto& patch : patches)
    {
        const auto patch_name = patch.getFileNameWithoutExtension();
        if (names.contains (patch_name))
            return failure ("There is duplicate presetname: " + patch_name);
        names.add (patch_name);
    }

    // A fresh folder of our own: whatever lies in "Rendered Kicks", the chosen folder
    // among it, is left alone, and the folder goes again whatever ends the job.
    TheLog::log_static_msg ("Create Pack: create temp dir for the pack ...");
    const auto rendered = TheVST::get_rendered_files_dir();
    WorkingFolder work;
    const auto work_dir = FileHelper::child_inside (rendered, ".pack-" + juce::Uuid().toDashedString());
    if (! rendered.isDirectory() || work_dir.exists() || ! work_dir.createDirectory().wasOk() || ! work_dir.isDirectory())
        return failure ("Can't create the directory for the pack: " + work_dir.getFullPathName());
    work.folder = work_dir;

    const auto patches_dir = work_dir.getChildFile ("Patches");
    const auto samples_dir = work_dir.getChildFile ("Samples");
    for (const auto& dir : { patches_dir, samples_dir, samples_dir.getChildFile ("Body"), samples_dir.getChildFile ("Transient"),
                             samples_dir.getChildFile ("Tail") })
        if (! dir.createDirectory().wasOk() || ! dir.isDirectory())
            return failure ("Can't create the directory for the pack: " + dir.getFullPathName());

    // Where installing the archive puts the samples, spelt as the maker's shared folder
    // is stored in every patch, so that the pack's patches find them on any system.
    const auto installed_samples = OrmoFile::mac_maker_root + "/" + TheVST::_plugin_name + "/PACKS/" + name + "/Samples/";

    TheLog::log_static_msg ("Create Pack: iterate presets ...");
    const int n = patches.size();
    for (int i = 0; i < n; ++i)
    {
        if (progress.is_cancelled())
            return cancelled();
        progress.report (0.8f * (float) i / (float) n);

        const auto& patch_file = patches.getReference (i);
        auto read = read_patch (patch_file, progress);
        if (read.cancelled)
            return cancelled();
        if (! read.tree.isValid())
        {
            TheLog::log_static_error ("Create Pack: " + read.reason);
            return failure ("Could not read preset file: " + patch_file.getFullPathName());
        }

        const auto parts = read.tree.getChildWithName (ID::PARTS);
        for (int layer = 0; layer < 3; ++layer)
        {
            auto source = parts.getChildWithName (WaveState::layer_types[layer]).getChildWithName (WaveState::SRC_ID);
            if (! source.isValid())
                continue;
            const auto samples = stored_samples (source.getProperty (WaveState::WAVE_DATA_ID));
            const auto rate = (double) source.getProperty (WaveState::SRC_SAMPLE_RATE, 0.0);
            // Nothing to write keeps the layer as the patch has it.
            if (samples.empty() || ! (rate > 0.0))
                continue;

            const auto wav_name = patch_file.getFileNameWithoutExtension() + " - " + layer_folders[layer] + ".wav";
            const auto wav = FileHelper::child_inside (samples_dir.getChildFile (layer_folders[layer]), wav_name);
            const auto error = WavFileWriter::write_mono (wav, samples.data(), (int) samples.size(), rate, 32);
            if (error.isNotEmpty())
            {
                TheLog::log_static_error ("Create Pack: " + error);
                return failure (error);
            }
            source.setProperty (WaveState::FILE_PATH_ID, installed_samples + layer_folders[layer] + "/" + wav_name, nullptr);
        }

        const auto target = FileHelper::child_inside (patches_dir, patch_file.getFileName());
        const auto bytes = TheState::encode_state (read.tree, true);
        juce::String why;
        if (bytes.isEmpty() || SafeFileWriter::write (target, bytes.getData(), bytes.getSize(), why) != SafeFileWriter::Result::ok)
        {
            TheLog::log_static_error ("Create Pack: " + why);
            return failure ("Can't save " + target.getFullPathName());
        }
    }

    TheLog::log_static_msg ("Create Pack: create zipfile ...");
    const auto archive = FileHelper::child_inside (rendered, name + TheVST::_pack_identifier + ".zip");
    const auto content = FileHelper::find_child_files (work_dir, true, false);
    juce::int64 total_bytes = 0;
    for (const auto& f : content)
        total_bytes += f.getSize();
    if (content.size() > max_entries || total_bytes > max_archive_bytes)
        return failure ("Can't zip " + archive.getFullPathName() + " - the pack is too large for one archive");

    juce::ZipFile::Builder builder;
    const int m = content.size();
    for (int k = 0; k < m; ++k)
    {
        progress.report (0.8f + 0.1f * (float) k / (float) m);
        const auto& f = content.getReference (k);
        builder.addEntry (new CancellableFileStream (f, progress, 0.9f + 0.1f * (float) k / (float) m), 7,
                          f.getRelativePathFrom (work_dir).replaceCharacter ('\\', '/'), f.getLastModificationTime());
    }

    // Written next to its place and moved there once whole: an older archive of the
    // name survives any failure, and a folder of that name is never replaced.
    TheLog::log_static_msg ("Create Pack: write zipfile ...");
    if (archive.getFullPathName().isEmpty() || archive.isDirectory())
        return failure ("Can't save " + archive.getFullPathName());
    juce::TemporaryFile temporary (archive);
    juce::int64 written = 0;
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return failure ("Can't save " + archive.getFullPathName());
        const bool ok = builder.writeToStream (out, nullptr);
        if (progress.is_cancelled())
            return cancelled();
        out.flush();
        if (! ok || out.getStatus().failed())
            return failure ("Can't zip " + archive.getFullPathName());
        written = out.getPosition();
    }
    // The stream takes a write that the disk took only in part as done.
    if (temporary.getFile().getSize() != written)
        return failure ("Can't zip " + archive.getFullPathName());
    if (progress.is_cancelled())
        return cancelled();
    if (! temporary.overwriteTargetFileWithTemporary())
        return failure ("Can't save " + archive.getFullPathName());

    TheLog::log_static_msg ("Create Pack: cleanup ...");
    return { archive, {} };
}
} // namespace ormo
