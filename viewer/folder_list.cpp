/*
 * Keeps one folder's matching file names sorted by collator sort key, and answers next, previous,
 * first and last by binary search over that order. SetCurrent switches folders: it empties the
 * list, moves the watcher to the new folder and starts a read. A change on disk restarts a
 * single-shot timer, which then calls StartReading. Each read runs on one worker thread that
 * filters, keys and sorts the names, then queues the result to the list's own thread, where Take
 * keeps it only if no newer read has started. StopReading cancels and joins the previous worker
 * first, so at most one worker exists.
 */
#include "viewer/folder_list.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace {

// A file manager's order: numbers by their value, letters without regard to case, in the
// collation of the user's language.
QCollator NaturalCollator(const QLocale& Locale) {
    QCollator collator(Locale);
    // Numeric mode compares digit runs by value, so "img2" sorts before "img10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// A burst of changes (a file being copied in, a batch renamed) leads to one read.
constexpr int RereadDelayMs = 200;

} // namespace

TFolderList::TFolderList(const QStringList& Extensions, const QLocale& Locale, QObject* Parent)
    : QObject(Parent), extensions_(Extensions.begin(), Extensions.end()), locale_(Locale),
      collator_(NaturalCollator(Locale)) {
    // Every directoryChanged restarts the 200 ms countdown, so a burst of changes ends in one
    // read, 200 ms after its last change.
    rereadTimer_.setSingleShot(true);
    rereadTimer_.setInterval(RereadDelayMs);
    connect(&rereadTimer_, &QTimer::timeout, this, &TFolderList::StartReading);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this] { rereadTimer_.start(); });
}

TFolderList::~TFolderList() {
    // Joins any running worker before the members it reports to go away; destroying a joinable
    // std::thread ends the program.
    StopReading();
}

void TFolderList::SetCurrent(const QString& FilePath) {
    const QFileInfo info(FilePath);
    current_ = info.absoluteFilePath();
    const QString folder = info.absolutePath();
    // Within the same folder only the current path changes: the list is kept and nothing is read
    // again.
    if (folder == folder_)
        return;
    folder_ = folder;
    ready_ = false;
    entries_.clear();
    // The old folder's watch is dropped, so only the current folder triggers rereads.
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    // A missing folder is not watched, but it is still read; the read finds nothing, and Take then
    // marks an empty list ready.
    if (QFileInfo(folder_).isDir())
        watcher_.addPath(folder_);
    StartReading();
}

void TFolderList::StopReading() {
    if (cancel_)
        cancel_->store(true);
    if (worker_.joinable())
        worker_.join();
    cancel_.reset();
}

void TFolderList::StartReading() {
    StopReading();
    // Each read gets a new number. A read that posted its result and was then superseded still has
    // its queued call pending, and Take discards that call because its number is no longer
    // current.
    const uint64_t generation = ++generation_;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancel_ = cancel;
    worker_ = std::thread(
        [this, generation, cancel, folder = folder_, extensions = extensions_, locale = locale_] {
            const QCollator collator = NaturalCollator(locale);
            std::vector<TEntry> entries;
            // Regular files and links to them; hidden files, folders, devices and pipes are left
            // out, as file managers leave them out.
            QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
            // The cancel flag is checked on every entry, so StopReading's join waits for at most
            // one more step.
            while (it.hasNext() && !cancel->load()) {
                it.next();
                const QString name = it.fileName();
                const qsizetype dot = name.lastIndexOf(u'.');
                // Only the text after the last dot counts, lower-cased: "photo.JPG" gives "jpg".
                // Names without a dot are skipped.
                if (dot < 0 || !extensions.contains(name.mid(dot + 1).toLower()))
                    continue;
                entries.push_back({name, collator.sortKey(name)});
            }
            // A cancelled read posts nothing, so a partial list never replaces a complete one.
            if (cancel->load())
                return;
            std::sort(entries.begin(), entries.end(), [](const TEntry& A, const TEntry& B) {
                const int order = A.Key.compare(B.Key);
                // Names whose sort keys are equal, such as "A.png" and "a.png", fall back to the
                // raw name. This gives the same total order that Precedes uses, which LowerBound's
                // search relies on.
                return order != 0 ? order < 0 : A.Name < B.Name;
            });
            QMetaObject::invokeMethod(
                this,
                [this, generation, entries = std::move(entries)]() mutable {
                    Take(generation, std::move(entries));
                },
                Qt::QueuedConnection);
        });
}

void TFolderList::Take(uint64_t Generation, std::vector<TEntry> Entries) {
    // Stale results from an older read are dropped, and no Changed is emitted for them.
    if (Generation != generation_)
        return;
    entries_ = std::move(Entries);
    ready_ = true;
    emit Changed();
}

bool TFolderList::Precedes(const TEntry& A, const QString& B, const QCollatorSortKey& BKey) const {
    const int order = A.Key.compare(BKey);
    return order != 0 ? order < 0 : A.Name < B;
}

size_t TFolderList::LowerBound(const QString& Name) const {
    const QCollatorSortKey key = collator_.sortKey(Name);
    const auto found =
        std::partition_point(entries_.begin(), entries_.end(),
                             [&](const TEntry& Entry) { return Precedes(Entry, Name, key); });
    return static_cast<size_t>(found - entries_.begin());
}

QString TFolderList::PathOf(const TEntry& Entry) const {
    return QDir(folder_).filePath(Entry.Name);
}

int TFolderList::Position() const {
    // A current picture from another folder, or none at all, has no place in the list.
    if (current_.isEmpty() || QFileInfo(current_).absolutePath() != folder_)
        return 0;
    const QString name = QFileInfo(current_).fileName();
    const size_t index = LowerBound(name);
    return index < entries_.size() && entries_[index].Name == name ? static_cast<int>(index) + 1
                                                                   : 0;
}

QString TFolderList::After(const QString& Path) const {
    const QString name = QFileInfo(Path).fileName();
    size_t index = LowerBound(name);
    // If Path is listed, its own entry is skipped. If it is not, the lower bound already points at
    // the name that would follow it.
    if (index < entries_.size() && entries_[index].Name == name)
        ++index;
    return index < entries_.size() ? PathOf(entries_[index]) : QString();
}

QString TFolderList::Before(const QString& Path) const {
    // The lower bound is either Path's own entry or its successor, so the entry just before it is
    // the predecessor in both cases.
    const size_t index = LowerBound(QFileInfo(Path).fileName());
    return index > 0 ? PathOf(entries_[index - 1]) : QString();
}

QString TFolderList::First() const {
    return entries_.empty() ? QString() : PathOf(entries_.front());
}

QString TFolderList::Last() const {
    return entries_.empty() ? QString() : PathOf(entries_.back());
}

void TFolderList::Remove(const QString& Path) {
    const QString name = QFileInfo(Path).fileName();
    const size_t index = LowerBound(name);
    // Only an exact match is erased; the order is unaffected, and no Changed is emitted.
    if (index < entries_.size() && entries_[index].Name == name)
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

QStringList TFolderList::Files() const {
    QStringList files;
    files.reserve(static_cast<qsizetype>(entries_.size()));
    for (const TEntry& entry : entries_)
        files << PathOf(entry);
    return files;
}
