#pragma once
// The photo service: an N x N JPEG of any person, scaled on the server, with a bounded cache.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "people/People.h"
#include "imaging/Portrait.h"

namespace vantor::service {

// Makes and caches the JPEGs; safe to use from several threads.
class PhotoStore {
public:
    PhotoStore(const std::vector<Person>& people, const PortraitPainter& painter, const Warn& warn,
               std::size_t cacheBytes = 32u << 20);

    // The JPEG of person `index` at size x size (1..kMaxPhotoSide).
    std::shared_ptr<const std::string> photo(std::size_t index, int size);

private:
    std::string make(std::size_t index, int size) const;

    const std::vector<Person>& people_;
    const PortraitPainter& painter_;
    Warn warn_;
    const std::size_t budget_;
    std::mutex mutex_;
    using Key = std::pair<std::size_t, int>;
    std::list<Key> recent_;  // most recently used first
    struct Entry {
        std::shared_ptr<const std::string> jpeg;
        std::list<Key>::iterator position;
    };
    std::map<Key, Entry> cache_;
    std::size_t bytes_ = 0;
};

}  // namespace vantor::service
