/*
 * Builds the JSON payloads of the events about a window. Each builder starts from the object
 * about_window returns and adds its own fields, so a change to about_window reaches every payload
 * here. The functions share no state and send nothing themselves.
 */
#include "shell/events.h"

namespace ordovan::shell {

platform::Json about_window(std::string_view label) {
    platform::Json payload = platform::Json::object();
    payload["label"] = label;
    return payload;
}

platform::Json theme_changed(std::string_view label, int background_lightness) {
    platform::Json payload = about_window(label);
    // The range is split in half: 127 still counts as dark, 128 is light.
    payload["theme"] = background_lightness < 128 ? "dark" : "light";
    return payload;
}

platform::Json resized(std::string_view label, PhysicalSize inner_size) {
    platform::Json payload = about_window(label);
    payload["width"] = inner_size.width;
    payload["height"] = inner_size.height;
    return payload;
}

platform::Json moved(std::string_view label, PhysicalPosition position) {
    platform::Json payload = about_window(label);
    payload["x"] = position.x;
    payload["y"] = position.y;
    return payload;
}

platform::Json scale_changed(std::string_view label, double scale_factor) {
    platform::Json payload = about_window(label);
    payload["scaleFactor"] = scale_factor;
    return payload;
}

platform::Json files_dropped(std::string_view label, std::vector<std::string> paths,
                             PhysicalPosition at) {
    platform::Json payload = about_window(label);
    // The list was taken by value, so it can be moved from here.
    payload["paths"] = std::move(paths);
    payload["x"] = at.x;
    payload["y"] = at.y;
    return payload;
}

}  // namespace ordovan::shell
