# The splash pages of the editions: their texts, colour themes and palettes. Read by
# cmake/generate_splash_pages.cmake, which fills public/splash/template.* with each row.

# Colours of the two themes. Error colours are the same on every page (template.css).
ordovan_splash_theme(dark
  BACKGROUND "#0a0e1a"
  TEXT "#e0e7ff"
  TEXT_SECONDARY "rgba(224, 231, 255, 0.65)"
  TEXT_TERTIARY "rgba(224, 231, 255, 0.38)"
  PANEL_TOP "rgba(17, 24, 39, 0.85)"
  PANEL_BOTTOM "rgba(10, 14, 26, 0.85)"
  TRACK "rgba(99, 102, 241, 0.15)"
  SHADOW "0 24px 64px rgba(0, 0, 0, 0.45)")

ordovan_splash_theme(light
  BACKGROUND "#E8EEF7"
  TEXT "#0F3474"
  TEXT_SECONDARY "rgba(15, 52, 116, 0.70)"
  TEXT_TERTIARY "rgba(15, 52, 116, 0.45)"
  PANEL_TOP "rgba(255, 255, 255, 0.85)"
  PANEL_BOTTOM "rgba(232, 238, 247, 0.85)"
  TRACK "rgba(15, 52, 116, 0.12)"
  SHADOW "0 24px 64px rgba(15, 52, 116, 0.14)")

# One page per edition, and the generic page that start-up never selects. The logo shows the
# title's first word; the first rotating status message names the title; @APP_VERSION@ in META
# is the program's version. BLUE_400 and CYAN_400 repeat INDIGO_300 when left out.
ordovan_splash_page(splash_ordovan.html
  TITLE "Ordovan"
  META "v@APP_VERSION@"
  FOOTER_BRAND "Ordovan"
  FOOTER_TAG "Pro Edition"
  SUBTITLE_EN "Geochemistry and Isotopic Analysis System"
  SUBTITLE_FR "Système de géochimie et d'analyse isotopique"
  THEME dark
  INDIGO_500 "#0F3474" INDIGO_400 "#2D5BA8" INDIGO_300 "#5B85D4"
  GRID_LINE "rgba(91, 133, 212, 0.10)"
  GRID_MAJOR "rgba(91, 133, 212, 0.16)"
  BORDER "rgba(91, 133, 212, 0.28)")

ordovan_splash_page(splash_ordovan_essential.html
  TITLE "Ordovan Essential"
  META "Essential"
  FOOTER_BRAND "Ordovan Essential"
  FOOTER_TAG "Essential Edition — Free"
  SUBTITLE_EN "Store, manage, share, certify"
  SUBTITLE_FR "Stocker, gérer, partager, certifier"
  THEME light
  INDIGO_500 "#1E3A8A" INDIGO_400 "#2D5BA8" INDIGO_300 "#3B6BC7"
  GRID_LINE "rgba(45, 91, 168, 0.12)"
  GRID_MAJOR "rgba(45, 91, 168, 0.18)"
  BORDER "rgba(45, 91, 168, 0.30)")

ordovan_splash_page(splash_amberlith.html
  TITLE "Amberlith"
  META "Amberlith"
  FOOTER_BRAND "Amberlith"
  FOOTER_TAG "Geology Vertical"
  SUBTITLE_EN "Geoprospection and isotopic stratigraphy"
  SUBTITLE_FR "Géoprospection et stratigraphie isotopique"
  THEME dark
  INDIGO_500 "#A0522D" INDIGO_400 "#B86E45" INDIGO_300 "#D49B7A"
  GRID_LINE "rgba(212, 155, 122, 0.09)"
  GRID_MAJOR "rgba(212, 155, 122, 0.15)"
  BORDER "rgba(212, 155, 122, 0.28)")

ordovan_splash_page(splash_ekkaro.html
  TITLE "Ekkaro"
  META "Ekkaro"
  FOOTER_BRAND "Ekkaro"
  FOOTER_TAG "Petroleum and Environmental Vertical"
  SUBTITLE_EN "Petroleum and environmental geochemistry"
  SUBTITLE_FR "Géochimie pétrolière et environnementale"
  THEME dark
  INDIGO_500 "#2C3E50" INDIGO_400 "#465B73" INDIGO_300 "#7A8DA3"
  GRID_LINE "rgba(122, 141, 163, 0.09)"
  GRID_MAJOR "rgba(122, 141, 163, 0.15)"
  BORDER "rgba(122, 141, 163, 0.28)")

ordovan_splash_page(splash_ulvessa.html
  TITLE "Ulvessa"
  META "Ulvessa"
  FOOTER_BRAND "Ulvessa"
  FOOTER_TAG "Compliance and Traceability Vertical"
  SUBTITLE_EN "Origin traceability and regulatory compliance"
  SUBTITLE_FR "Traçabilité d'origine et conformité réglementaire"
  THEME dark
  INDIGO_500 "#2D5F3F" INDIGO_400 "#4A7E5C" INDIGO_300 "#7DA68A"
  GRID_LINE "rgba(125, 166, 138, 0.09)"
  GRID_MAJOR "rgba(125, 166, 138, 0.15)"
  BORDER "rgba(125, 166, 138, 0.28)")

ordovan_splash_page(splash_ardelle.html
  TITLE "Ardelle"
  META "Ardelle"
  FOOTER_BRAND "Ardelle"
  FOOTER_TAG "Continuous Monitoring Vertical"
  SUBTITLE_EN "Real-time isotopic monitoring"
  SUBTITLE_FR "Surveillance isotopique temps réel"
  THEME dark
  INDIGO_500 "#16A085" INDIGO_400 "#3DBFA4" INDIGO_300 "#71D4BD"
  GRID_LINE "rgba(113, 212, 189, 0.09)"
  GRID_MAJOR "rgba(113, 212, 189, 0.15)"
  BORDER "rgba(113, 212, 189, 0.28)")

ordovan_splash_page(splash_oskaral.html
  TITLE "Oskaral"
  META "Oskaral"
  FOOTER_BRAND "Oskaral"
  FOOTER_TAG "Defense and Intelligence Vertical"
  SUBTITLE_EN "Forensic isotopics and defense traceability"
  SUBTITLE_FR "Forensic isotopique et traçabilité défense"
  THEME dark
  INDIGO_500 "#7C1F2E" INDIGO_400 "#9D3242" INDIGO_300 "#C26173"
  GRID_LINE "rgba(194, 97, 115, 0.10)"
  GRID_MAJOR "rgba(194, 97, 115, 0.16)"
  BORDER "rgba(194, 97, 115, 0.30)")

ordovan_splash_page(splash.html
  TITLE "Ordovan"
  META "v@APP_VERSION@"
  FOOTER_BRAND "Ordovan"
  FOOTER_TAG "Corvane Engine"
  SUBTITLE_EN "Geochemistry and Isotopic Analysis System"
  SUBTITLE_FR "Système de géochimie et d'analyse isotopique"
  THEME dark
  INDIGO_500 "#6366f1" INDIGO_400 "#818cf8" INDIGO_300 "#a5b4fc"
  BLUE_400 "#60a5fa" CYAN_400 "#22d3ee"
  GRID_LINE "rgba(99, 102, 241, 0.08)"
  GRID_MAJOR "rgba(99, 102, 241, 0.14)"
  BORDER "rgba(99, 102, 241, 0.22)")
