# Files compiled into the plug-in, from src/resources. To add one, drop it there
# and list it here. At run time a resource is found by its file name with "."
# written as "_" (EmbeddedResources::find in src/ui).

set(KETTRIMA_RESOURCE_FILES
    named_colours.txt
    layout_description.txt
    Barlow_400Regular.ttf
    knob_ring.png
    layer_disc.png
    layer_needle.png
    layer_rings.png
    layer_petals.png
    layer_rays.png
    fader_hills.png
    fader_wave.png
    quilmora_logo.png
    tarvo_logo.png
    kettrima_logo.svg
    menu_icon.svg
    previous_icon.svg
    next_icon.svg)

list(TRANSFORM KETTRIMA_RESOURCE_FILES PREPEND ${CMAKE_SOURCE_DIR}/src/resources/)

juce_add_binary_data(kettrima_resources
    NAMESPACE EmbeddedData
    HEADER_NAME EmbeddedData.h
    SOURCES ${KETTRIMA_RESOURCE_FILES})

# The framework's rule depends on the list of files only; a changed file must
# rebuild the data too.
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_kettrima_resources/JuceLibraryCode/BinaryData1.cpp
    APPEND
    DEPENDS ${KETTRIMA_RESOURCE_FILES})

target_link_libraries(Kettrima PRIVATE kettrima_resources)
