#include "platform/report/text_shaping_ahead.h"

namespace jrx::report {
namespace {

constexpr size_t kBatch = 32;

} // namespace

struct ShapingAhead::Job {
    explicit Job(const TextItem& item) : item(item) { }
    // The last holder releases a layout nobody took.
    ~Job() { release(shaped); }

    const TextItem item;
    ShapedText shaped; // set by the job that shaped it
    bool started = false; // by a job
    bool takenBack = false; // to be shaped where it is needed
    bool done = false;
};

ShapingAhead::ShapingAhead(size_t shapers) : m_maps(shapers), m_busy(shapers, false)
{
}

ShapingAhead::~ShapingAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        for (const std::shared_ptr<Job>& job : m_queue)
            job->takenBack = true;
    }
    m_jobs.cancel();
}

void ShapingAhead::start(const std::vector<FontSpec>& fonts)
{
    if (!m_fonts.empty() || fonts.empty())
        return;
    m_fonts = fonts;
    for (const FontSpec& f : m_fonts)
        m_faces.insert(FaceKey(f));
    startJobs(); // with nothing queued yet, the slots' first jobs find their faces
}

void ShapingAhead::ask(const LayoutKey& key, const TextItem& item)
{
    auto job = std::make_shared<Job>(item);
    m_asked.insert(key, job);
    m_batch.push_back(std::move(job));
    if (m_batch.size() >= kBatch)
        handOver();
}

void ShapingAhead::handOver()
{
    if (m_batch.empty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_queue.insert(m_queue.end(), std::make_move_iterator(m_batch.begin()), std::make_move_iterator(m_batch.end()));
    }
    m_batch.clear();
    startJobs();
}

void ShapingAhead::startJobs()
{
    std::vector<size_t> freed;
    {
        const std::lock_guard lock(m_mutex);
        for (size_t slot = 0; slot < m_busy.size(); ++slot)
            if (!m_busy[slot]) {
                m_busy[slot] = true;
                freed.push_back(slot);
            }
    }
    for (const size_t slot : freed)
        m_jobs.run([this, slot] { shape(slot); });
}

// One slot's job: its map first (the fonts' faces found in it), then the
// texts in the order asked, until none is left.
void ShapingAhead::shape(size_t slot)
{
    if (!m_maps[slot]) {
        auto map = std::make_unique<FontMap>();
        const std::lock_guard use(map->lock());
        for (const FontSpec& f : m_fonts)
            map->findFace(f);
        m_maps[slot] = std::move(map);
    }
    FontMap& own = *m_maps[slot];
    for (;;) {
        std::shared_ptr<Job> job;
        {
            const std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                m_busy[slot] = false;
                return;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
            if (job->takenBack)
                continue;
            job->started = true;
        }
        // Measured here, once: what the owner asks later reads these
        // measures and shapes nothing on this map.
        const ShapedText shaped = shapeIn(own, job->item);
        {
            const std::lock_guard lock(m_mutex);
            job->shaped = shaped;
            job->done = true;
        }
        m_shaped.notify_all();
    }
}

ShapedText ShapingAhead::take(const LayoutKey& key)
{
    const std::shared_ptr<Job> job = m_asked.take(key);
    if (!job)
        return {};
    handOver();
    std::unique_lock lock(m_mutex);
    if (!job->started) {
        job->takenBack = true;
        return {};
    }
    m_shaped.wait(lock, [&] { return job->done; });
    return std::exchange(job->shaped, ShapedText());
}

void ShapingAhead::forget()
{
    {
        const std::lock_guard lock(m_mutex);
        for (const std::shared_ptr<Job>& job : std::as_const(m_asked))
            job->takenBack = true;
    }
    m_asked.clear();
    m_batch.clear();
}

} // namespace jrx::report
