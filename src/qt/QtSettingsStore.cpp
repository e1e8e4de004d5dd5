/*
 * Keeps the settings in a map in memory, filled once from a JSON file at construction and written
 * back whole by flush. A file that cannot be used is renamed aside and the map stays empty. If the
 * rename fails too, flush refuses from then on, while read, write and remove go on working in
 * memory.
 */
#include "qt/QtSettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace vantor::qt {

namespace {

// A settings file holds a handful of short values; anything bigger is not ours.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

}  // namespace

QtSettingsStore::QtSettingsStore(QString filePath) : filePath_(std::move(filePath))
{
    load();
}

void QtSettingsStore::load()
{
    const QFileInfo info(filePath_);
    // exists() follows links, so a link to nothing looks missing; the second test sends it on to
    // be set aside instead of passing for a first launch.
    if (!info.exists() && !info.isSymLink()) return;  // first launch: the defaults
    QFile file(filePath_);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        setAside("cannot be read");
        return;
    }
    // Checked before readAll, so an oversized file is never brought into memory.
    if (file.size() > kMaxFileBytes) {
        setAside("is too large");
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    SettingsFileRead read = readSettingsFile(bytes);
    if (!read.problem.empty()) {
        setAside(std::move(read.problem));
        return;
    }
    values_ = std::move(read.values);
}

// All or nothing: one unusable value rejects the whole file. An empty file is a problem, while an
// empty object is a valid file without settings.
SettingsFileRead readSettingsFile(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {{}, "is not a JSON object"};
    const QJsonObject object = document.object();
    SettingsFileRead read;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        // {"a": "x", "b": 3} gives "x" and "3"; true, null, an array or a nested object is
        // refused.
        if (value.isString())
            read.values[it.key().toStdString()] = value.toString().toStdString();
        else if (value.isDouble())  // hand-edited numbers read as their text
            read.values[it.key().toStdString()] = value.toVariant().toString().toStdString();
        else
            return {{}, "holds a value that is not text"};
    }
    return read;
}

void QtSettingsStore::setAside(std::string problem)
{
    problem_ = std::move(problem);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = filePath_ + QStringLiteral(".corrupt-") + stamp;
    // A second file set aside within the same second gets the suffix -2, the next -3. A link to
    // nothing counts as a taken name as well.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = filePath_ + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(filePath_, target)) {
        keptAside_ = target;
    } else {
        // Never overwrite what we could neither read nor move.
        mayWrite_ = false;
    }
}

std::optional<std::string> QtSettingsStore::read(std::string_view key) const
{
    if (const auto it = values_.find(key); it != values_.end()) return it->second;
    return std::nullopt;
}

void QtSettingsStore::write(std::string_view key, std::string_view value)
{
    values_[std::string(key)] = std::string(value);
}

void QtSettingsStore::remove(std::string_view key)
{
    if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

bool QtSettingsStore::flush()
{
    if (!mayWrite_) return false;
    if (!QDir().mkpath(QFileInfo(filePath_).absolutePath())) return false;
    QJsonObject object;
    for (const auto& [key, value] : values_) object.insert(QString::fromStdString(key), QString::fromStdString(value));
    // QSaveFile writes to a temporary file and replaces the real one only in commit(), so a
    // failure before that leaves the previous settings whole.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Empty when the file loaded or there was none. The middle part, naming the renamed file, is left
// out when the rename failed.
std::string QtSettingsStore::problemNote() const
{
    if (problem_.empty()) return {};
    std::string note = "the settings file could not be used (" + problem_ + ")";
    if (!keptAside_.isEmpty()) note += "; it is kept as " + keptAside_.toStdString();
    return note + "; the choices start from the defaults";
}

}  // namespace vantor::qt
