// Reads the built LV2 bundle through lilv, as LV2 hosts do, and checks what their menus show: the
// plug-in's class, the factory presets, the maintainer's links, and that every item of a list
// parameter selects that item (its scale point's value is the plain value the host sends).
// Usage: vorel_lv2_check BUNDLE_DIR PLUGIN_URI FACTORY_PRESET_DIR
#include <lilv/lilv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
int failures = 0;

void check(bool ok, const std::string& what)
{
    if (! ok)
    {
        std::fprintf(stderr, "FAIL: %s\n", what.c_str());
        ++failures;
    }
}

std::string text(const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string(node) : std::string();
}

const char* const lv2 = "http://lv2plug.in/ns/lv2core#";
const char* const rdfs = "http://www.w3.org/2000/01/rdf-schema#";
const char* const rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s BUNDLE_DIR PLUGIN_URI FACTORY_PRESET_DIR\n", argv[0]);
        return 2;
    }
    std::string bundlePath = std::filesystem::absolute(argv[1]).string();
    if (bundlePath.back() != '/')
        bundlePath += '/';

    LilvWorld* world = lilv_world_new();
    // The LV2 core vocabulary (its plug-in classes) from the system, the plug-in from the bundle.
    LilvNode* core = lilv_new_file_uri(world, nullptr, "/usr/lib/lv2/core.lv2/");
    lilv_world_load_bundle(world, core);
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, bundlePath.c_str());
    lilv_world_load_bundle(world, bundle);
    // The core vocabulary's own description (its classes), which its manifest points to.
    LilvNode* vocabulary = lilv_new_uri(world, "http://lv2plug.in/ns/lv2core");
    lilv_world_load_resource(world, vocabulary);
    lilv_node_free(vocabulary);
    lilv_world_load_plugin_classes(world);
    LilvNode* uri = lilv_new_uri(world, argv[2]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    if (plugin == nullptr)
    {
        std::fprintf(stderr, "FAIL: no plug-in %s in %s\n", argv[2], bundlePath.c_str());
        return 1;
    }
    auto node = [world](const std::string& prefix, const char* name) { return lilv_new_uri(world, (prefix + name).c_str()); };

    // The class a host files it under.
    const auto pluginClass = text(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin)));
    check(pluginClass == std::string(lv2) + "DynamicsPlugin", "class is " + pluginClass);

    // Links that are there point somewhere real, never at the description file itself.
    for (const auto& link : { text(lilv_plugin_get_author_homepage(plugin)), text(lilv_plugin_get_author_email(plugin)) })
        check(link.empty() || link.rfind("file:", 0) != 0, "author link " + link);

    // The factory presets, by label.
    std::set<std::string> expected;
    for (const auto& entry : std::filesystem::directory_iterator(argv[3]))
        if (entry.path().extension() == ".qn")
            expected.insert(entry.path().stem().string());
    std::set<std::string> labels;
    LilvNode* presetClass = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#Preset");
    LilvNode* label = node(rdfs, "label");
    LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
    LILV_FOREACH(nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        lilv_world_load_resource(world, preset);
        LilvNode* name = lilv_world_get(world, preset, label, nullptr);
        labels.insert(text(name));
        lilv_node_free(name);
    }
    lilv_nodes_free(presets);
    check(expected.size() == 12, "factory presets in " + std::string(argv[3]) + ": " + std::to_string(expected.size()));
    check(labels == expected, "the presets hosts list are not the factory presets (" + std::to_string(labels.size()) + " listed)");

    // Every parameter with scale points: each point within the range, each a different value;
    // for "Oversampling" the item's factor is what the processor takes for that value.
    LilvNode* parameterClass = node(lv2, "Parameter");
    LilvNode* type = node(rdf, "type");
    LilvNode* scalePoint = node(lv2, "scalePoint");
    LilvNode* value = node(rdf, "value");
    LilvNode* minimum = node(lv2, "minimum");
    LilvNode* maximum = node(lv2, "maximum");
    int parametersWithPoints = 0;
    LilvNodes* parameters = lilv_world_find_nodes(world, nullptr, type, parameterClass);
    LILV_FOREACH(nodes, i, parameters)
    {
        const LilvNode* parameter = lilv_nodes_get(parameters, i);
        const auto name = text(lilv_world_get(world, parameter, label, nullptr));
        LilvNodes* points = lilv_world_find_nodes(world, parameter, scalePoint, nullptr);
        if (lilv_nodes_size(points) == 0)
        {
            lilv_nodes_free(points);
            continue;
        }
        ++parametersWithPoints;
        const float low = lilv_node_as_float(lilv_world_get(world, parameter, minimum, nullptr));
        const float high = lilv_node_as_float(lilv_world_get(world, parameter, maximum, nullptr));
        std::map<std::string, float> byLabel;
        std::set<float> values;
        LILV_FOREACH(nodes, j, points)
        {
            const LilvNode* point = lilv_nodes_get(points, j);
            const auto pointLabel = text(lilv_world_get(world, point, label, nullptr));
            const float pointValue = lilv_node_as_float(lilv_world_get(world, point, value, nullptr));
            byLabel[pointLabel] = pointValue;
            values.insert(pointValue);
            check(pointValue >= low && pointValue <= high,
                  name + ": \"" + pointLabel + "\" = " + std::to_string(pointValue) + " is outside " + std::to_string(low) + " to "
                      + std::to_string(high));
        }
        check(values.size() == byLabel.size(), name + ": two items select the same value");
        if (name == "Oversampling")
        {
            const std::map<std::string, float> factors { { "Off", 0.0f }, { "2x", 1.0f }, { "4x", 2.0f }, { "8x", 3.0f } };
            check(byLabel == factors, "Oversampling's items do not select Off, 2x, 4x, 8x");
        }
        lilv_nodes_free(points);
    }
    lilv_nodes_free(parameters);
    check(parametersWithPoints > 0, "no parameter with scale points found");

    lilv_world_free(world);
    if (failures == 0)
        std::printf("LV2 description: %s, %zu presets, %d list parameters: OK\n", pluginClass.c_str(), labels.size(), parametersWithPoints);
    return failures == 0 ? 0 : 1;
}
