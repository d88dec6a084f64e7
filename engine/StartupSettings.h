#pragma once
#include <QString>

class SettingsStore;
struct LinkState;

// Section "STARTUP" of the per-user settings: port, speed and the window position.
struct StartupSettings {
    int PosX = 0;
    int PosY = 0;

    void LoadStartupSettings(const SettingsStore& store, LinkState& link);
    void SaveStartupSettings(SettingsStore& store, const LinkState& link) const;
};

// A stored value: the number at the start of the text (none reads as 0), to the
// nearest integer, halves to even. A number beyond 32 bits gives the default.
int ReadStartupNumber(const QString& text, int defaultValue);
