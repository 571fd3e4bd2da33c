/*
 * Runs HTTP requests through libcurl. Library() loads it with dlopen once per process, and the
 * client reaches it only through the function pointers kept in Curl. Each Client owns one worker
 * thread: Send puts a numbered request on queue_ under mutex_, and Work takes the requests in
 * order and runs Perform on each. The Response goes into done_ under that number, and Take or Wait
 * removes it from there. changed_ is notified both when a request is queued and when an answer
 * lands, so the worker and any waiting caller share one condition variable.
 */
#include "platform/net/http.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>

namespace orbiline::net {

namespace {

// The few libcurl calls the client makes, looked up in the library once it is loaded.
struct Curl {
    // A failed load leaves some or all of these pointers null, so Escape and Perform test error
    // before calling any of them.
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    char* (*easy_escape)(CURL*, const char*, int);
    void (*free)(void*);
    std::string error;  // "" when loaded
};

// The && chain in Library stops at the first false, so pointers after a missing symbol stay null.
template <typename F>
bool Find(void* lib, const char* name, F* out) {
    *out = reinterpret_cast<F>(::dlsym(lib, name));
    return *out != nullptr;
}

const Curl& Library() {
    // A function-local static: the lambda runs once even when several clients start at the same
    // time, and every later call gets the same result, failed or not.
    static const Curl curl = [] {
        Curl c{};
        // The handle is never closed, so the looked-up pointers stay valid for the rest of the
        // process.
        void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = ::dlerror();
            c.error = std::string("cannot load libcurl: ") + (why ? why : "unknown error");
            return c;
        }
        if (!(Find(lib, "curl_global_init", &c.global_init) && Find(lib, "curl_easy_init", &c.easy_init) &&
              Find(lib, "curl_easy_setopt", &c.easy_setopt) &&
              Find(lib, "curl_easy_perform", &c.easy_perform) &&
              Find(lib, "curl_easy_getinfo", &c.easy_getinfo) &&
              Find(lib, "curl_easy_cleanup", &c.easy_cleanup) &&
              Find(lib, "curl_easy_strerror", &c.easy_strerror) &&
              Find(lib, "curl_slist_append", &c.slist_append) &&
              Find(lib, "curl_slist_free_all", &c.slist_free_all) &&
              Find(lib, "curl_easy_escape", &c.easy_escape) && Find(lib, "curl_free", &c.free))) {
            c.error = "cannot use libcurl: a function is missing from it";
            return c;
        }
        // Once, before any thread: libcurl's own set-up is not thread-safe.
        if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.error = "cannot start libcurl";
        return c;
    }();
    return curl;
}

// libcurl hands over the body in chunks of size * count bytes, and returning any other count
// aborts the transfer with a write error. The cap is counted across chunks: a body of exactly 16
// MiB passes, and one byte more fails.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<std::string*>(user);
    // An answer larger than any the board sends is not read on.
    if (out->size() + size * count > (size_t{16} << 20)) return 0;
    out->append(data, size * count);
    return size * count;
}

// libcurl calls this once per header line, CRLF included, and aborts unless it gets n back. For
// "Retry-After: 120\r\n" the value is " 120\r\n", and strtol skips the space and stops at the CR,
// giving 120. A date parses no digits, so end equals the start and -1 stays.
size_t Header(char* data, size_t size, size_t count, void* user) {
    static constexpr char kRetry[] = "retry-after:";
    const size_t n = size * count;
    if (n > sizeof kRetry - 1 && ::strncasecmp(data, kRetry, sizeof kRetry - 1) == 0) {
        const std::string value(data + sizeof kRetry - 1, n - (sizeof kRetry - 1));
        char* end = nullptr;
        const long seconds = std::strtol(value.c_str(), &end, 10);
        if (end != value.c_str() && seconds >= 0) *static_cast<long*>(user) = seconds;
    }
    return n;
}

// Cuts a transfer short when the client is being destroyed.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort the transfer. The flag is atomic because it is read
    // here without mutex_.
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

Client::Client(int connectTimeoutMs) : connectTimeoutMs_(connectTimeoutMs) {
    // Library() runs here, on the constructing thread and before this client's worker exists, so
    // the one-time global_init runs before that thread does.
    unavailable_ = Library().error;
    worker_ = std::thread([this] { Work(); });
}

// stopping_ makes Work return at its next check, and cut_ aborts the transfer under way through
// Progress. Answers still in done_ go with the object.
Client::~Client() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        cut_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    worker_.join();
}

uint64_t Client::Send(Request request) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Ids start at 1 and only grow, so no two requests of one client share one.
    const uint64_t id = next_++;
    queue_.emplace_back(id, std::move(request));
    changed_.notify_all();
    return id;
}

std::optional<Response> Client::Take(uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = done_.find(id);
    // Each answer is handed out once: it is erased here, so a second Take for the same id returns
    // nullopt.
    if (it == done_.end()) return std::nullopt;
    Response r = std::move(it->second);
    done_.erase(it);
    return r;
}

Response Client::Wait(uint64_t id) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Every notify wakes this wait, new requests included; the predicate keeps it waiting until
    // this id is in done_.
    changed_.wait(lock, [&] { return done_.count(id) > 0; });
    Response r = std::move(done_[id]);
    done_.erase(id);
    return r;
}

std::string Client::Escape(const std::string& text) const {
    const Curl& curl = Library();
    // An empty result stands for both an unavailable libcurl and a failed escape. libcurl's copy
    // must be released through curl_free.
    if (!curl.error.empty()) return "";
    char* escaped = curl.easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (!escaped) return "";
    std::string out(escaped);
    curl.free(escaped);
    return out;
}

void Client::Work() {
    for (;;) {
        std::pair<uint64_t, Request> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // stopping_ is tested before the queue, so requests still queued at shutdown are never
            // run.
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // The transfer runs with the lock released, so Send and Take are not held up by the
        // network.
        Response r = Perform(job.second);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_[job.first] = std::move(r);
        }
        changed_.notify_all();
    }
}

Response Client::Perform(const Request& request) {
    Response r;
    const Curl& curl = Library();
    if (!curl.error.empty()) {
        r.error = curl.error;
        return r;
    }
    CURL* easy = curl.easy_init();
    if (!easy) {
        r.error = "cannot start a request";
        return r;
    }
    curl_slist* headers = nullptr;
    curl.easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Without signals, libcurl cannot use them for its timeouts, which matters on a worker thread.
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs_));
    curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
    // Only http and https are allowed, and a 3xx is not followed, so it comes back as the answer
    // itself.
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &r.body);
    curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Header);
    curl.easy_setopt(easy, CURLOPT_HEADERDATA, &r.retryAfterSeconds);
    curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl.easy_setopt(easy, CURLOPT_XFERINFODATA, &cut_);
    if (request.method == "POST") {
        curl.easy_setopt(easy, CURLOPT_POST, 1L);
        // libcurl does not copy the body. request.body belongs to the job that Work holds until
        // Perform returns.
        curl.easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // curl_slist_append copies the text, so the temporary string may end with this statement.
        headers = curl.slist_append(
            headers,
            ("Content-Type: " +
             (request.contentType.empty() ? std::string("application/octet-stream") : request.contentType))
                .c_str());
        // No "Expect: 100-continue" round trip before the body.
        headers = curl.slist_append(headers, "Expect:");
        curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }
    const CURLcode code = curl.easy_perform(easy);
    if (code == CURLE_OK) {
        long status = 0;
        curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        r.status = status;
    } else {
        // status stays 0, so Answered() is false, and any partial body is dropped.
        r.error = curl.easy_strerror(code);
        r.body.clear();
    }
    curl.easy_cleanup(easy);
    curl.slist_free_all(headers);
    return r;
}

}  // namespace orbiline::net
