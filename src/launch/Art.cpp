/*
 * Reads the header and footer PNGs from a folder and hands them out as images by picture name and
 * scale, either the whole catalogue at once or one picture when a build asks for it. Each route
 * goes through loadPicture, which returns an image or the text of a problem. The prefetcher adds a
 * map of decodes running on threads of their own: prefetch fills it, the source takes from it or
 * decodes in place, and dropUnclaimed empties it. That map has no lock, so these three belong on
 * one thread.
 */
#include "launch/Art.h"

#include <future>
#include <map>
#include <system_error>

#include <QFile>

#include "collage/Assets.h"
#include "collage/Layouts.h"
#include "collage/Styles.h"
#include "codec/PngDecoder.h"

namespace vantor::launch {

namespace {

// One picture of the catalogue, checked against its entry; or what is wrong with it.
struct PictureLoad {
    collage::Image image;
    std::string problem;
};

// Uses nothing but its arguments, which lets prefetch run it on another thread. A file that cannot
// be opened leaves empty bytes and so ends in the same null image as a damaged PNG; one message
// covers both.
PictureLoad loadPicture(const collage::ArtPicture& picture, int scale, const QString& folder)
{
    const std::string name = collage::artKey(picture.name, scale);
    const int width = picture.width * scale;
    const int height = picture.height * scale;
    const QString path = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    codec::PngDecode decoded =
        codec::decodePng(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                         codec::kMaxPngSide, codec::kMaxPngSide * codec::kMaxPngSide);
    if (decoded.image.isNull()) return {{}, name + ": missing or undecodable (" + path.toStdString() + ")"};
    // An entry of 100 x 20 must decode to 300 x 60 at scale 3; any other size is refused, with
    // both sizes named.
    if (decoded.image.width() != width || decoded.image.height() != height)
        return {{},
                name + ": " + std::to_string(decoded.image.width()) + " x " + std::to_string(decoded.image.height()) +
                    ", expected " + std::to_string(width) + " x " + std::to_string(height)};
    return {std::move(decoded.image), {}};
}

// Points into the catalogue instead of copying, and prefetch passes the pointer to a thread, so
// the entries must stay in place while a decode runs. Null for an unknown name.
const collage::ArtPicture* catalogueEntry(std::string_view name)
{
    for (const collage::ArtPicture& picture : collage::artCatalogue())
        if (picture.name == name) return &picture;
    return nullptr;
}

// One picture by name and scale, its problem told to `onProblem`.
collage::Image loadReported(std::string_view name, int scale, const QString& folder,
                            const std::function<void(const std::string& problem)>& onProblem)
{
    const collage::ArtPicture* picture = catalogueEntry(name);
    // The scale is checked here because loadPicture multiplies by it unchecked.
    if (picture == nullptr || scale < 1 || scale > collage::kMaxScale) {
        if (onProblem) onProblem(collage::artKey(name, scale) + ": not in the art catalogue");
        return {};
    }
    PictureLoad one = loadPicture(*picture, scale, folder);
    if (!one.problem.empty() && onProblem) onProblem(one.problem);
    return std::move(one.image);
}

}  // namespace

ArtLoad loadArt(const QString& folder)
{
    ArtLoad load;
    for (int scale = 1; scale <= collage::kMaxScale; ++scale)
        for (const collage::ArtPicture& picture : collage::artCatalogue()) {
            PictureLoad one = loadPicture(picture, scale, folder);
            if (one.problem.empty())
                load.art.emplace(collage::artKey(picture.name, scale), std::move(one.image));
            else
                load.problems.push_back(std::move(one.problem));
        }
    return load;
}

collage::ArtSource artSource(std::function<void(const std::string& problem)> onProblem, const QString& folder)
{
    // Nothing is kept between calls, so asking twice for a picture reads and decodes it twice.
    return [onProblem = std::move(onProblem), folder](std::string_view name, int scale) -> collage::Image {
        return loadReported(name, scale, folder, onProblem);
    };
}

// Shared by the prefetcher and the sources it gives out, so a source still works once the
// prefetcher is gone.
struct ArtPrefetcher::State {
    std::function<void(const std::string& problem)> onProblem;
    QString folder;
    std::map<std::string, std::future<PictureLoad>, std::less<>> started;  // by artKey
};

ArtPrefetcher::ArtPrefetcher(std::function<void(const std::string& problem)> onProblem, const QString& folder)
    : state_(std::make_shared<State>(State{std::move(onProblem), folder, {}}))
{
}

void ArtPrefetcher::prefetch(int style, int listSize, int scale, const collage::ArtCatalog& decoded)
{
    const collage::Style* row = collage::styleTable(style);
    if (row == nullptr || scale < 1 || scale > collage::kMaxScale) return;
    for (const collage::ArtRef* ref : {&row->header, &row->footer}) {
        const std::string name = ref->nameFor(listSize);
        const collage::ArtPicture* picture = catalogueEntry(name);
        if (picture == nullptr) continue;  // none, or the source tells what is wrong
        std::string key = collage::artKey(name, scale);
        // A picture the source has handed over is no longer in `started`; `decoded` is what keeps
        // it from being started again.
        if (state_->started.contains(key) || decoded.contains(key)) continue;
        try {
            // The async policy forces a real thread, where the default one may put the decode off
            // until get(). The lambda copies the folder and leaves State alone, so the decodes
            // share no changing data with the event thread.
            state_->started.emplace(std::move(key),
                                    std::async(std::launch::async, [picture, scale, folder = state_->folder] {
                                        return loadPicture(*picture, scale, folder);
                                    }));
        } catch (const std::system_error&) {
            // no thread to be had: the build decodes it
        }
    }
}

void ArtPrefetcher::dropUnclaimed()
{
    // A future from std::async blocks in its destructor, which is where the waiting happens.
    state_->started.clear();
}

collage::ArtSource ArtPrefetcher::source() const
{
    return [state = state_](std::string_view name, int scale) -> collage::Image {
        if (auto it = state->started.find(collage::artKey(name, scale)); it != state->started.end()) {
            // get() waits for the decode and yields its result once, so the entry is erased; a
            // later request for the same picture is decoded in place.
            PictureLoad one = it->second.get();
            state->started.erase(it);
            if (!one.problem.empty() && state->onProblem) state->onProblem(one.problem);
            return std::move(one.image);
        }
        return loadReported(name, scale, state->folder, state->onProblem);
    };
}

}  // namespace vantor::launch
