/*
 * Stores the editor and its element for parsing; on destruction it first calls unlink_from_all.
 */
#include "ui/layout_reader/LayoutReader.h"

namespace ormo
{
LayoutReader::LayoutReader (PluginUi* editor, Layoutable* editor_element, int instance_number)
    : Logging (instance_number),
      _editor (editor),
      _editor_element (editor_element)
{
}

LayoutReader::~LayoutReader()
{
    unlink_from_all();
}
} // namespace ormo
