// The pictures of one folder in the order a file manager shows them (natural order: "img2"
// before "img10", case-insensitive, locale-aware), for going to the next and the previous picture.
//
// The folder is read on a worker thread, so that a folder of many thousands of files never delays
// the picture being opened, and read again when it changes on disk. Until the first read ends the
// list is empty. Every function but the worker's runs on the thread that owns the list.
#pragma once

#include <QCollator>
#include <QFileSystemWatcher>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class TFolderList : public QObject {
    Q_OBJECT
public:
    // Extensions: the lower-case extensions, without the dot, of the files the list takes.
    explicit TFolderList(const QStringList& Extensions, const QLocale& Locale = QLocale(),
                         QObject* Parent = nullptr);
    ~TFolderList() override;

    // Makes FilePath the current picture; reads its folder when the list holds another one.
    void SetCurrent(const QString& FilePath);
    QString Current() const { return current_; }
    QString Folder() const { return folder_; }
    // The folder has been read at least once.
    bool Ready() const { return ready_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    // The current picture's place in the list, from 1; 0 when it is not in it (a hidden file,
    // one that vanished, or the folder not read yet).
    int Position() const;
    // The picture that follows or precedes Path in the list's order. Path need not be in the list:
    // a file that vanished keeps its place between its neighbours. Empty at either end.
    QString After(const QString& Path) const;
    QString Before(const QString& Path) const;
    QString First() const;
    QString Last() const;
    // Drops Path from the list (a file found missing when it was to be opened).
    void Remove(const QString& Path);
    // Every picture's path, in order.
    QStringList Files() const;

signals:
    // The list was read or read again.
    void Changed();

private:
    struct TEntry {
        QString Name;
        QCollatorSortKey Key;
    };
    void StartReading();
    void StopReading();
    void Take(uint64_t Generation, std::vector<TEntry> Entries);
    // Whether entry A comes before a file named B (its sort key BKey).
    bool Precedes(const TEntry& A, const QString& B, const QCollatorSortKey& BKey) const;
    // The index of the first entry that does not precede Name.
    size_t LowerBound(const QString& Name) const;
    QString PathOf(const TEntry& Entry) const;

    QSet<QString> extensions_;
    QLocale locale_;
    QCollator collator_;
    QString folder_;
    QString current_;
    bool ready_ = false;
    std::vector<TEntry> entries_;
    QFileSystemWatcher watcher_;
    QTimer rereadTimer_;
    uint64_t generation_ = 0;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::thread worker_;
};
