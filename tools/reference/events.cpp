#include "events.h"

#include "main/backend_supervision.h"
#include "shell/events.h"
#include "windows/panel_close_event.h"

namespace ordovan::reference {

namespace {

// The splash page's three are named by the launcher as it sends them.
constexpr EventDoc events[] = {
    {"set-language", "the splash window", R"("fr" | "en")", "the configured language"},
    {"loading-status", "the splash window", "string", "a status text of the start-up"},
    {"loading-error", "the splash window", "string",
     "the text of a start-up failure, to show as text"},
    {windows::panel_closed_event, "the main window",
     "{ label: string; geometrie: Geometry | null }",
     "when the user closes a panel window: its slot label and [x, y, largeur, hauteur] (outer "
     "position, inner size, physical pixels; an array, where innerSize() is an object), or null "
     "when unreadable. A close through fenetre_panneau_fermer sends none. Named without the "
     "ordovan:// of the others, as pages have always listened for it"},
    {shell::menu_event, "the window whose menu bar was clicked", "string",
     "the item id, sent before the item's own script runs"},
    {shell::resized_event, "the window", "{ label: string; width: number; height: number }",
     "the page area in physical pixels"},
    {shell::moved_event, "the window", "{ label: string; x: number; y: number }",
     "the outer position in physical pixels"},
    {shell::focus_event, "the window", "{ label: string }", "it has the keyboard"},
    {shell::blur_event, "the window", "{ label: string }", "it lost the keyboard"},
    {shell::scale_changed_event, "the window", "{ label: string; scaleFactor: number }",
     "it moved to a display of another scale"},
    {shell::close_requested_event, "the window", "{ label: string }",
     "the user asks to close it; the shell decides"},
    {shell::destroyed_event, "every other window", "{ label: string }", "that window is gone"},
    {shell::theme_changed_event, "the window", R"({ label: string; theme: "light" | "dark" })",
     "the system's theme changed"},
    {shell::files_dropped_event, "a window with the shell's own file-drop handling (not main)",
     "{ label: string; paths: string[]; x: number; y: number }",
     "local paths, and the drop point in the page in physical pixels"},
    {main::backend_event, "every window",
     R"({ state: "ended"; code: number | null } | { state: "ready" })",
     "the backend ended by itself (its exit code, null when unknown), then a new one answers"},
    {shell::download_event, "the window whose page started the download", "DownloadEvent",
     "each step of a download: progress at most four times a second, then done, failed or "
     "cancelled; total is the announced size, null when unknown"},
};

}  // namespace

std::span<const EventDoc> shell_events() {
    return events;
}

}  // namespace ordovan::reference
