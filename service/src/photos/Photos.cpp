#include "photos/Photos.h"


namespace vantor::service {

PhotoStore::PhotoStore(const std::vector<Person>& people, const PortraitPainter& painter, const Warn& warn,
                       std::size_t cacheBytes)
    : people_(people), painter_(painter), warn_(warn), budget_(cacheBytes)
{
}

std::shared_ptr<const std::string> PhotoStore::photo(std::size_t index, int size)
{
    const Key key{index, size};
    {
        std::lock_guard lock(mutex_);
        if (const auto it = cache_.find(key); it != cache_.end()) {
            recent_.splice(recent_.begin(), recent_, it->second.position);
            return it->second.jpeg;
        }
    }
    // Made outside the lock: two threads asking for the same new photo may both make it.
    auto jpeg = std::make_shared<const std::string>(make(index, size));
    std::lock_guard lock(mutex_);
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second.jpeg;
    recent_.push_front(key);
    cache_[key] = Entry{jpeg, recent_.begin()};
    bytes_ += jpeg->size();
    while (bytes_ > budget_ && recent_.size() > 1) {
        const auto victim = cache_.find(recent_.back());
        bytes_ -= victim->second.jpeg->size();
        cache_.erase(victim);
        recent_.pop_back();
    }
    return jpeg;
}

std::string PhotoStore::make(std::size_t index, int size) const
{
    const Person& person = people_.at(index);
    if (person.picture) {
        // Kept from start-up: the file is not read again, and a big source was already made small.
        if (auto source = decodeImage(*person.picture, size)) {
            return encodeJpeg(resample(cropCentreSquare(*source), size, size));
        }
        if (warn_) warn_("cannot decode " + person.photo.string() + "; drawing a portrait instead");
    }
    return encodeJpeg(painter_.paint(initialsOf(person.displayName), person.hue, size));
}

}  // namespace vantor::service
