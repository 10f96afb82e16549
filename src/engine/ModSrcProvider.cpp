#include "engine/ModSrcProvider.h"

namespace ormo
{
ModSrcProvider::ModSrcProvider (int instance) : Logging (instance)
{
    mod_srcs.set_current_and_next (std::make_shared<SourceList>());
}

ModSrcProvider::~ModSrcProvider()
{
    unlink_from_all();
}

void ModSrcProvider::add_mod_src (std::shared_ptr<IModSrc> source)
{
    if (source == nullptr)
    {
        log_error ("ModSrcProvider: an empty source was not added");
        return;
    }
    auto list = std::make_shared<SourceList> (*mod_srcs.get_next());
    list->add (source);
    source->on_registration (&sample_counter);
    mod_srcs.set_next (list);
}

bool ModSrcProvider::remove_mod_src (const juce::String& uuid)
{
    const auto current = mod_srcs.get_next();
    for (int i = 0; i < current->size(); ++i)
    {
        if (current->getReference (i)->uuid == uuid)
        {
            auto list = std::make_shared<SourceList> (*current);
            list->remove (i);
            mod_srcs.set_next (list);
            return true;
        }
    }
    return false;
}

void ModSrcProvider::on_note_stopped (Voice* voice) noexcept
{
    const auto list = mod_srcs.get_current();
    for (const auto& source : *list)
        source->on_note_stopped (voice);
}

void ModSrcProvider::on_render_subblock_start (Voice* voice, int num_samples) noexcept
{
    const auto list = mod_srcs.get_current();
    for (const auto& source : *list)
        source->on_render_subblock_start (voice, num_samples);
}

void ModSrcProvider::on_render_subblock_end (Voice* voice, int num_samples) noexcept
{
    const auto list = mod_srcs.get_current();
    for (const auto& source : *list)
        source->on_render_subblock_end (voice, num_samples);
}
} // namespace ormo
