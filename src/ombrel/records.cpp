#include "ombrel/records.h"

namespace ordovan::ombrel {

using platform::Json;

namespace {

Json text_or_null(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

}  // namespace

Json to_json(const OmbrelInfo& info) {
    Json json = Json::object();
    json["present"] = info.present;
    json["chemin"] = text_or_null(info.chemin);
    json["origine"] = text_or_null(info.origine);
    json["version"] = text_or_null(info.version);
    return json;
}

Json to_json(const OmbrelSortie& sortie) {
    Json json = Json::object();
    json["code"] = sortie.code;
    json["sortie"] = sortie.sortie;
    json["journal"] = sortie.journal;
    json["resultats"] = text_or_null(sortie.resultats);
    return json;
}

Json to_json(const OmbrelBases& bases) {
    Json json = Json::object();
    json["dossier"] = text_or_null(bases.dossier);
    json["bases"] = bases.bases;
    return json;
}

}  // namespace ordovan::ombrel
