#pragma once
#include <map>
#include <string>

#include <QByteArray>
#include <QString>

#include "platform/Stores.h"

namespace vantor::qt {

// The values of a settings file's bytes, or what is wrong with them (then no values).
struct SettingsFileRead {
    std::map<std::string, std::string, std::less<>> values;
    std::string problem;
};
SettingsFileRead readSettingsFile(const QByteArray& bytes);

// The settings store as a small JSON file of string values (the app's is
// launch::settingsFilePath()). Every flush replaces the whole file atomically, so a
// crash leaves the old or the new file, never a torn one.
//
// A file that cannot be read or parsed at start is renamed aside
// ("settings.json.corrupt-<UTC time>") for the user to inspect, and the store
// starts from the defaults (no keys). Should even the rename fail, the store
// keeps working in memory and never writes over that file: flush() reports false.
class QtSettingsStore final : public platform::SettingsStore {
public:
    explicit QtSettingsStore(QString filePath);

    std::optional<std::string> read(std::string_view key) const override;
    void write(std::string_view key, std::string_view value) override;
    void remove(std::string_view key) override;
    bool flush() override;

    const QString& filePath() const { return filePath_; }
    // What was wrong with the file found at start; empty when it was fine or absent.
    const std::string& problem() const { return problem_; }
    // Where that file was kept; empty when it was not moved.
    const QString& keptAsidePath() const { return keptAside_; }
    // What the user is told of the problem, or empty: "the settings file could not be used (...);
    // it is kept as ...; the choices start from the defaults".
    std::string problemNote() const;

private:
    void load();
    void setAside(std::string problem);

    QString filePath_;
    std::map<std::string, std::string, std::less<>> values_;
    std::string problem_;
    QString keptAside_;
    bool mayWrite_ = true;
};

}  // namespace vantor::qt
