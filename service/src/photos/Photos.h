#pragma once
// The photo service: an N x N JPEG of any person, scaled on the server, with a bounded cache.
// Photos not made before are made on a few threads of the store's own, never on the threads
// that read requests, taking the clients' requests in turn.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "people/People.h"
#include "imaging/Portrait.h"

namespace vantor::service {

// Photos waiting to be made, at most: of one client, and of all clients together.
inline constexpr std::size_t kMaxWaitingPerClient = 32;
inline constexpr std::size_t kMaxWaiting = 1024;

// Makes and caches the JPEGs; safe to use from several threads.
class PhotoStore {
public:
    using Photo = std::shared_ptr<const std::string>;

    // `threads` make the photos asked with makeLater (0: none; they wait until stop()).
    PhotoStore(const std::vector<Person>& people, const PortraitPainter& painter, const Warn& warn,
               std::size_t cacheBytes = 32u << 20, std::size_t threads = 2);
    ~PhotoStore();  // stop()
    PhotoStore(const PhotoStore&) = delete;
    PhotoStore& operator=(const PhotoStore&) = delete;

    // The JPEG of person `index` at size x size (1..kMaxPhotoSide), made on the calling thread
    // when it is not cached.
    Photo photo(std::size_t index, int size);
    // The cached JPEG, or null.
    Photo cached(std::size_t index, int size);
    // Has the JPEG made on the store's threads and calls `done` with it there (null when making
    // it failed). Each client's requests wait in a queue of their own, and the threads take the
    // queues in turn, so a client asking many new sizes delays itself, not the others; requests
    // for a photo already being made wait for that one. false, and `done` is never called, when
    // the client already has kMaxWaitingPerClient waiting, or all clients kMaxWaiting.
    bool makeLater(std::size_t index, int size, const std::string& client, std::function<void(Photo)> done);
    // Ends the threads (what they are making is finished first); photos still waiting are
    // dropped, their `done` never called. Idempotent.
    void stop();

private:
    using Key = std::pair<std::size_t, int>;
    std::string make(std::size_t index, int size) const;
    Photo keep(const Key& key, Photo jpeg);  // into the cache; the photo kept (the first one made)
    void work();

    const std::vector<Person>& people_;
    const PortraitPainter& painter_;
    Warn warn_;
    const std::size_t budget_;
    std::mutex mutex_;
    std::list<Key> recent_;  // most recently used first
    struct Entry {
        std::shared_ptr<const std::string> jpeg;
        std::list<Key>::iterator position;
    };
    std::map<Key, Entry> cache_;
    std::size_t bytes_ = 0;

    // Under mutex_: who waits for which photo, each client's queue, the clients in turn.
    std::map<Key, std::vector<std::function<void(Photo)>>> waiting_;
    std::map<std::string, std::deque<Key>> queues_;
    std::deque<std::string> turn_;  // clients with a queue, the next to be served first
    std::size_t queued_ = 0;
    bool stopping_ = false;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
};

}  // namespace vantor::service
