/*
 * Keeps the instance's modulation sources as copy-on-write lists. Each change copies the newest
 * list, edits the copy and publishes it as the next list of mod_srcs, together with a second list
 * that holds only the sources with per-voice sub-block hooks. Between begin_batch and the
 * outermost end_batch, every change goes into one shared copy, which is published once. Note-stop
 * events are passed to every source in the current list.
 */
#include "engine/ModSrcProvider.h"

namespace ormo
{
ModSrcProvider::ModSrcProvider (int instance) : Logging (instance)
{
    // Both lists start as empty lists rather than null, because the per-voice walks dereference
    // the current hook list without a check.
    mod_srcs.set_current_and_next (std::make_shared<SourceList>());
    voice_subblock_srcs.set_current_and_next (std::make_shared<SourceList>());
}

void ModSrcProvider::_publish (std::shared_ptr<SourceList> list)
{
    auto with_hooks = std::make_shared<SourceList>();
    for (const auto& source : *list)
        if (source->has_voice_subblock_hooks())
            with_hooks->add (source);

    mod_srcs.set_next (list);
    voice_subblock_srcs.set_next (with_hooks);
}

ModSrcProvider::~ModSrcProvider()
{
    unlink_from_all();
}

std::shared_ptr<ModSrcProvider::SourceList> ModSrcProvider::_list_to_change()
{
    // Inside a batch, the first change copies the newest published list, and every later change
    // edits that same copy.
    if (_batch_depth > 0)
    {
        if (_batch_list == nullptr)
            _batch_list = std::make_shared<SourceList> (*mod_srcs.get_next());
        return _batch_list;
    }
    return std::make_shared<SourceList> (*mod_srcs.get_next());
}

void ModSrcProvider::_changed (const std::shared_ptr<SourceList>& list)
{
    // A batch's copy is never published here; end_batch publishes it.
    if (list != _batch_list)
        _publish (list);
}

void ModSrcProvider::begin_batch()
{
    ++_batch_depth;
}

void ModSrcProvider::end_batch()
{
    // An end_batch without a matching begin is ignored. Only the outermost end publishes, and a
    // batch that changed nothing publishes nothing.
    if (_batch_depth == 0 || --_batch_depth > 0)
        return;
    if (_batch_list != nullptr)
        _publish (_batch_list);
    _batch_list = nullptr;
}

std::shared_ptr<const ModSrcProvider::SourceList> ModSrcProvider::get_newest() const
{
    if (_batch_list != nullptr)
        return _batch_list;
    return mod_srcs.get_next();
}

void ModSrcProvider::add_mod_src (std::shared_ptr<IModSrc> source)
{
    if (source == nullptr)
    {
        log_error ("ModSrcProvider: an empty source was not added");
        return;
    }
    auto list = _list_to_change();
    list->add (source);
    source->on_registration (&sample_counter);
    _changed (list);
}

bool ModSrcProvider::remove_mod_src (const juce::String& uuid)
{
    const auto newest = get_newest();
    for (int i = 0; i < newest->size(); ++i)
    {
        if (newest->getReference (i)->uuid == uuid)
        {
            auto list = _list_to_change();
            list->remove (i);
            _changed (list);
            return true;
        }
    }
    return false;
}

void ModSrcProvider::on_note_stopped (Voice* voice) noexcept
{
    for_each_source ([voice] (IModSrc& source) { source.on_note_stopped (voice); });
}
} // namespace ormo
