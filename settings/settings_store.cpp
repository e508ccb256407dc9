// The settings store: SettingsValues and its load from and save to the
// settings file.
#include "settings/settings_store.h"

#include "platform/profile.h"
#include "platform/text.h"

SettingsWords SettingsValues;

namespace {
constexpr const char* kSection = "Settings";

// One key of the file: its name, its field and its default.
struct SettingKey {
    const char* name;
    std::atomic<std::uint32_t> SettingsWords::*field;
    std::uint32_t defaultValue;
};

// The keys in the file's order, which is also the order of every read and write.
constexpr SettingKey kKeys[] = {
    {"MaxExpand", &SettingsWords::MaxExpand, 32},  {"DoDNS", &SettingsWords::DoDNS, 0},
    {"AutoDelay", &SettingsWords::AutoDelay, 60},  {"Timeout", &SettingsWords::Timeout, 1000},
    {"MaxTimeout", &SettingsWords::MaxTimeout, 5},
};
} // namespace

void loadSettings() {
    for (const SettingKey& key : kKeys)
        (SettingsValues.*key.field)
            .store(platform::profileReadInt(kSection, key.name, key.defaultValue, kSettingsFile));
}

void saveSettings() {
    for (const SettingKey& key : kKeys) {
        std::int32_t word = static_cast<std::int32_t>((SettingsValues.*key.field).load());
        std::string text = platform::formatText("%d", word);
        platform::profileWriteString(kSection, key.name, text.c_str(), kSettingsFile);
    }
}
