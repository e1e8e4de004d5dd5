/*
 * Serves square JPEGs from a memory cache that drops the least recently used ones first. photo()
 * makes a missing one on the caller's thread, while makeLater() queues it for the store's threads,
 * which cache the result and then run the callbacks. One mutex guards the cache and the queues,
 * and it is released while pictures are made and callbacks run.
 */
#include "photos/Photos.h"

#include <algorithm>


namespace vantor::service {

// `people` and `painter` are held by reference, so both must outlive the store. `warn` may be
// called from several threads at once.
PhotoStore::PhotoStore(const std::vector<Person>& people, const PortraitPainter& painter, const Warn& warn,
                       std::size_t cacheBytes, std::size_t threads)
    : people_(people), painter_(painter), warn_(warn), budget_(cacheBytes)
{
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

PhotoStore::~PhotoStore()
{
    stop();
}

void PhotoStore::stop()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a thread between testing its condition and going to sleep
        // cannot miss the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    // Joins without the lock, which the threads need to finish. For the same reason a callback
    // must not call stop(): its thread would be joining itself.
    for (auto& t : threads_) t.join();
    threads_.clear();
    std::map<Key, std::vector<std::function<void(Photo)>>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(waiting_);
        queues_.clear();
        turn_.clear();
        queued_ = 0;
    }
    // `dropped` goes here, outside the lock: what the callbacks hold may take locks of its own.
}

PhotoStore::Photo PhotoStore::cached(std::size_t index, int size)
{
    std::lock_guard lock(mutex_);
    const auto it = cache_.find(Key{index, size});
    if (it == cache_.end()) return nullptr;
    // splice moves the list node without invalidating iterators, so the stored position stays
    // right.
    recent_.splice(recent_.begin(), recent_, it->second.position);
    return it->second.jpeg;
}

PhotoStore::Photo PhotoStore::photo(std::size_t index, int size)
{
    if (auto jpeg = cached(index, size)) return jpeg;
    // Made outside the lock: two threads asking for the same new photo may both make it.
    return keep(Key{index, size}, std::make_shared<const std::string>(make(index, size)));
}

PhotoStore::Photo PhotoStore::keep(const Key& key, Photo jpeg)
{
    std::lock_guard lock(mutex_);
    // If another thread was faster, its copy is returned and this one dropped, so `bytes_` counts
    // each key once.
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second.jpeg;
    recent_.push_front(key);
    cache_[key] = Entry{jpeg, recent_.begin()};
    bytes_ += jpeg->size();
    // With a budget of 100 and photos of 60 and 30, adding 50 makes 140; dropping the older 60
    // leaves 80. The newest always stays, even if it alone exceeds the budget.
    while (bytes_ > budget_ && recent_.size() > 1) {
        const auto victim = cache_.find(recent_.back());
        bytes_ -= victim->second.jpeg->size();
        cache_.erase(victim);
        recent_.pop_back();
    }
    return jpeg;
}

bool PhotoStore::makeLater(std::size_t index, int size, const std::string& client, std::function<void(Photo)> done)
{
    const Key key{index, size};
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        if (const auto it = waiting_.find(key); it != waiting_.end()) {
            it->second.push_back(std::move(done));  // being made, or queued by someone: wait for that one
            return true;
        }
        auto& queue = queues_[client];
        if (queue.size() >= kMaxWaitingPerClient || queued_ >= kMaxWaiting) {
            // operator[] has just created this queue if the client was new; an empty one must not
            // remain.
            if (queue.empty()) queues_.erase(client);
            return false;
        }
        // A client stands in `turn_` once, exactly while its queue has entries. If A has three
        // photos queued and B one, they are taken as A, B, A, A.
        if (queue.empty()) turn_.push_back(client);
        queue.push_back(key);
        ++queued_;
        waiting_[key].push_back(std::move(done));
    }
    wake_.notify_one();
    return true;
}

void PhotoStore::work()
{
    for (;;) {
        Key key;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !turn_.empty(); });
            if (stopping_) return;
            // The next client in turn gives its oldest; it goes to the back of the turn.
            const std::string client = std::move(turn_.front());
            turn_.pop_front();
            auto queue = queues_.find(client);
            key = queue->second.front();
            queue->second.pop_front();
            --queued_;
            if (queue->second.empty()) {
                queues_.erase(queue);
            } else {
                turn_.push_back(client);
            }
        }
        Photo jpeg;
        try {
            // photo() may have made it meanwhile, and makeLater() does not look in the cache
            // itself.
            jpeg = cached(key.first, key.second);
            if (!jpeg) jpeg = keep(key, std::make_shared<const std::string>(make(key.first, key.second)));
        } catch (const std::exception& e) {
            if (warn_) warn_(std::string("cannot make a photo: ") + e.what());
        }
        std::vector<std::function<void(Photo)>> done;
        {
            std::lock_guard lock(mutex_);
            // The entry stays in `waiting_` until now, so requests arriving during the work have
            // joined it.
            if (const auto it = waiting_.find(key); it != waiting_.end()) {
                done.swap(it->second);
                waiting_.erase(it);
            }
        }
        for (auto& d : done) d(jpeg);
    }
}

std::string PhotoStore::make(std::size_t index, int size) const
{
    // at() throws for a bad index: photo() passes that on, while work() turns it into a null
    // photo.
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
