/*
 * Checks StagedFile. The caller writes new contents to stagingPath(), and commit() moves that file
 * onto the target path. A commit moves rather than copies and keeps an existing target's
 * permissions. A StagedFile dropped without a commit leaves the target alone and removes its
 * staged file. init gives each test an empty directory, so files() lists only that test's files.
 */
#include "training/formats/stagedfile.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/filebytes.h"
#include "tests/training/formats/filesizelimit.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace {
// Owner, group and others; the user bits only repeat the owner's.
constexpr QFile::Permissions kModeBits = QFile::Permissions(0x7077);
} // namespace

class TestStagedFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void commitPutsTheStagedFileInPlace();
    void commitKeepsTheTargetsPermissions();
    void uncommittedLeavesTheTargetAlone();

private:
    QString path(const char *name) const { return dir->filePath(QString::fromLatin1(name)); }
    QStringList files() const { return QDir(dir->path()).entryList(QDir::Files, QDir::Name); }
    std::unique_ptr<QTemporaryDir> dir;
};

// The staged bytes are moved into place, not written a second time: a
// commit on a disk that has no room for another copy still succeeds.
void TestStagedFile::commitPutsTheStagedFileInPlace()
{
    QVERIFY(writeAll(path("ride.zav"), "older"));
    // There are 200000 bytes against a 1000-byte size limit, so writing them again would fail and
    // only a move lets commit succeed.
    const QByteArray bytes(200000, 'n');
    StagedFile staged(path("ride.zav"));
    QVERIFY(staged.isReady());
    QVERIFY(writeAll(staged.stagingPath(), bytes));
    {
        // The limit is lifted when this block ends, before the result is read back.
        FileSizeLimit limit(1000);
        if (!limit.isActive())
            QSKIP("no file size limit on this system");
        QVERIFY(staged.commit());
    }
    QCOMPARE(readAll(path("ride.zav")), bytes);
    // No staged file is left beside the target.
    QCOMPARE(files(), QStringList{"ride.zav"});
}

void TestStagedFile::commitKeepsTheTargetsPermissions()
{
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(writeAll(path("shared.fit"), "older"));
    QVERIFY(QFile::setPermissions(path("shared.fit"), shared));
    StagedFile replacing(path("shared.fit"));
    QVERIFY(writeAll(replacing.stagingPath(), "newer"));
    QVERIFY(replacing.commit());
    // The replaced file keeps the target's owner read/write, group read and other read bits.
    QCOMPARE(QFile::permissions(path("shared.fit")) & kModeBits, shared);

    // A new file gets what any new file of the user gets.
    QVERIFY(writeAll(path("plain"), "x"));
    StagedFile fresh(path("new.fit"));
    QVERIFY(writeAll(fresh.stagingPath(), "new"));
    QVERIFY(fresh.commit());
    // The new file's bits match those of plain, a file created the ordinary way just before.
    QCOMPARE(QFile::permissions(path("new.fit")) & kModeBits, QFile::permissions(path("plain")) & kModeBits);
}

void TestStagedFile::uncommittedLeavesTheTargetAlone()
{
    QVERIFY(writeAll(path("kept.zav"), "older"));
    {
        StagedFile staged(path("kept.zav"));
        QVERIFY(writeAll(staged.stagingPath(), "half a fi"));
    }
    // The StagedFile was destroyed without a commit, so the target keeps its old bytes and the
    // staged file is gone.
    QCOMPARE(readAll(path("kept.zav")), QByteArray("older"));
    QCOMPARE(files(), QStringList{"kept.zav"});
    // A target whose directory does not exist cannot be staged.
    QVERIFY(!StagedFile(path("missing/ride.zav")).isReady());
}

ZAV_TEST_MAIN(TestStagedFile)
#include "tst_stagedfile.moc"
