// corvanta-get as a user runs it: the real program against a loopback server,
// stopped by a signal half way and run again.
#include <signal.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "DownloadState.h"
#include "FaultHttpServer.h"
#include "GetProgress.h"
#include "LocalFileName.h"
#include "TestEnvironment.h"

namespace {

QByteArray randomBytes(qint64 size, quint32 seed) {
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char(generator.generate());
    return data;
}

QByteArray fileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    return QCryptographicHash::hash(a, QCryptographicHash::Sha256) ==
           QCryptographicHash::hash(b, QCryptographicHash::Sha256);
}

qint64 bytesDone(const DownloadState& state) {
    qint64 sum = 0;
    for (const TransferPart& part : state.resume.parts)
        sum += part.bytesDone;
    return sum;
}

struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

Run runGet(const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(CORVANTA_GET), arguments);
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

}  // namespace

class GetTests : public QObject {
    Q_OBJECT
private slots:
    void interruptedDownloadContinues_data();
    void interruptedDownloadContinues();
    void exitCodes_data();
    void exitCodes();
    void progressOnATerminal();
    void stateFileKeepsNoPassword();
    void serverCannotSteerAStateFile_data();
    void serverCannotSteerAStateFile();
    void durations_data();
    void durations();
};

void GetTests::interruptedDownloadContinues_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("meanwhile");  // "nothing", "changed resource", "overlapping parts"
    QTest::addColumn<bool>("quiet");
    QTest::newRow("Ctrl+C, same resource") << int(SIGINT) << "nothing" << false;
    QTest::newRow("SIGTERM, same resource, quiet") << int(SIGTERM) << "nothing" << true;
    QTest::newRow("changed resource") << int(SIGINT) << "changed resource" << false;
    QTest::newRow("overlapping parts in the state file")
        << int(SIGTERM) << "overlapping parts" << false;
}

// Stopped at about half, the same command finishes the file byte for byte:
// each unfinished part asks only for its rest, proving the resource with
// If-Range; without that proof the file comes again from byte 0.
void GetTests::interruptedDownloadContinues() {
    QFETCH(int, signal);
    QFETCH(QString, meanwhile);
    QFETCH(bool, quiet);
    FaultHttpServer server;
    QVERIFY(server.start());
    FaultHttpServer::Behaviour behaviour;
    behaviour.body = randomBytes(4 * 1024 * 1024, 7);
    behaviour.chunkDelayMs = 50;  // about five seconds in five parts
    server.setBehaviour(behaviour);
    QTemporaryDir folder;
    const QString file = folder.filePath("file.bin");
    const QString statePath = DownloadState::pathFor(file);
    QStringList arguments{server.url()};
    if (quiet)
        arguments << "--quiet";

    QProcess first;
    first.setWorkingDirectory(folder.path());
    first.start(QStringLiteral(CORVANTA_GET), arguments);
    QVERIFY(first.waitForStarted());
    // The state file follows the running download; stop once it tells of about half.
    std::optional<DownloadState> running;
    QTRY_VERIFY_WITH_TIMEOUT((running = readDownloadState(statePath)) &&
                                 bytesDone(*running) > behaviour.body.size() * 2 / 5,
                             60000);
    QVERIFY2(bytesDone(*running) < behaviour.body.size(), "finished before the stop");
    ::kill(pid_t(first.processId()), signal);
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 128 + signal);
    const QByteArray firstOut = first.readAllStandardOutput();
    QVERIFY2(first.readAllStandardError().isEmpty(), firstOut.constData());
    // Standard output is no terminal: no progress lines, only the closing one.
    if (quiet)
        QCOMPARE(firstOut, QByteArray());
    else
        QVERIFY2(firstOut.startsWith("Stopped " + file.toUtf8()), firstOut.constData());
    QVERIFY(!firstOut.contains('\x1b'));

    const std::optional<DownloadState> stopped = readDownloadState(statePath);
    QVERIFY(stopped);
    QCOMPARE(stopped->url, server.url());
    QCOMPARE(stopped->resume.resourceSize, behaviour.body.size());
    QCOMPARE(stopped->resume.parts.size(), 5);
    QVERIFY(stopped->canContinue());
    QVERIFY(bytesDone(*stopped) > behaviour.body.size() / 3);
    QVERIFY(bytesDone(*stopped) < behaviour.body.size());

    bool resumes = true;
    behaviour.chunkDelayMs = 0;
    if (meanwhile == "changed resource") {
        behaviour.body = randomBytes(behaviour.body.size(), 8);
        behaviour.etag = "\"v2\"";
        resumes = false;
    } else if (meanwhile == "overlapping parts") {
        // Parts that claim the same bytes twice prove nothing about the file.
        DownloadState damaged = *stopped;
        damaged.resume.parts[1].start -= 1000;
        QVERIFY(writeDownloadState(damaged));
        resumes = false;
    }
    server.setBehaviour(behaviour);
    server.clearRequests();

    const Run second = runGet(folder.path(), arguments);
    QVERIFY2(second.exitCode == 0, second.err.constData());
    QVERIFY(sameBytes(fileContents(file), behaviour.body));
    QVERIFY(!QFile::exists(statePath));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"file.bin"});
    if (quiet)
        QCOMPARE(second.out, QByteArray());
    else
        QVERIFY2(second.out.startsWith("Saved " + file.toUtf8()), second.out.constData());

    // The rest of each unfinished part, as a resumed run asks for it.
    QSet<QByteArray> rests;
    for (const TransferPart& part : stopped->resume.parts) {
        if (part.bytesDone < part.length)
            rests << "bytes=" + QByteArray::number(part.offset()) + "-" +
                         QByteArray::number(part.start + part.length - 1);
    }
    QSet<QByteArray> ranges;
    for (const FaultHttpServer::Request& request : server.requests()) {
        if (request.method != "GET" || request.range == "bytes=0-")
            continue;
        ranges << request.range;
        // Proved with the validator the state file kept (the changed
        // resource refuses it and sends its whole new body).
        if (rests.contains(request.range))
            QCOMPARE(request.ifRange, QByteArray("\"v1\""));
    }
    if (resumes)
        QCOMPARE(ranges, rests);
    else if (meanwhile == "overlapping parts")
        QVERIFY(!ranges.intersects(rests));  // a state that proves nothing is not offered
}

void GetTests::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");  // "URL" is the server's file
    QTest::addColumn<int>("failStatus");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("saved");  // the file made, or empty
    QTest::newRow("complete") << QStringList{"URL"} << 0 << 0 << "file.bin";
    QTest::newRow("--output") << QStringList{"-o", "other name.dat", "URL"} << 0 << 0
                              << "other name.dat";
    QTest::newRow("no URL") << QStringList{"--quiet"} << 0 << 2 << "";
    QTest::newRow("--output with two URLs")
        << QStringList{"--output", "x", "URL", "URL"} << 0 << 2 << "";
    QTest::newRow("--threads 0") << QStringList{"--threads", "0", "URL"} << 0 << 2 << "";
    QTest::newRow("unknown option") << QStringList{"--resume", "URL"} << 0 << 2 << "";
    QTest::newRow("server error") << QStringList{"--tries", "1", "URL"} << 404 << 1 << "";
    QTest::newRow("folder cannot be made")
        << QStringList{"--output", "/proc/none/x", "URL"} << 0 << 3 << "";
    QTest::newRow("--output names a state file")
        << QStringList{"--output", "x.corvanta-get", "URL"} << 0 << 2 << "";
}

void GetTests::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, failStatus);
    QFETCH(int, exitCode);
    QFETCH(QString, saved);
    FaultHttpServer server;
    QVERIFY(server.start());
    FaultHttpServer::Behaviour behaviour;
    behaviour.body = randomBytes(100000, 3);
    behaviour.failStatus = failStatus;
    behaviour.failReason = "Not Found";
    behaviour.failTimes = failStatus ? -1 : 0;
    server.setBehaviour(behaviour);
    QTemporaryDir folder;
    arguments.replaceInStrings(QRegularExpression("^URL$"), server.url());

    const Run run = runGet(folder.path(), arguments);
    QVERIFY2(run.exitCode == exitCode, run.err.constData());
    QCOMPARE(run.err.isEmpty(), exitCode == 0);
    if (!saved.isEmpty())
        QVERIFY(sameBytes(fileContents(folder.filePath(saved)), behaviour.body));
    if (exitCode != 0) {
        // Nothing complete is claimed, nothing is left but what failed.
        QVERIFY(!run.out.contains("Saved"));
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
             saved.isEmpty() ? QStringList() : QStringList{saved});
}

// On a terminal (a pseudo-terminal made by script(1)) each item has a line,
// redrawn in place, with its share, bytes, speed and time left.
void GetTests::progressOnATerminal() {
    FaultHttpServer server;
    QVERIFY(server.start());
    FaultHttpServer::Behaviour behaviour;
    behaviour.body = randomBytes(1024 * 1024, 5);
    behaviour.chunkDelayMs = 30;  // about a second in five parts
    server.setBehaviour(behaviour);
    QTemporaryDir folder;
    QProcess script;
    script.setWorkingDirectory(folder.path());
    script.start(
        "script",
        {"-q", "-e", "-c", QStringLiteral(CORVANTA_GET " --threads 2 -o 'a b.bin' ") + server.url(),
         "/dev/null"});
    QVERIFY(script.waitForFinished(60000));
    QCOMPARE(script.exitCode(), 0);
    const QString out = QString::fromUtf8(script.readAllStandardOutput());
    // Redrawn: the cursor goes back up to the item's line and clears it.
    QVERIFY2(out.contains("\x1b[1F\x1b[2Ka b.bin  "), qPrintable(out));
    static const QRegularExpression line(
        R"(a b\.bin  +\d+%  [\d.]+ \w+ of 1\.0 MiB  [\d.]+ \w+/s  (\d+:\d\d|-:--) left)");
    QVERIFY2(line.match(out).hasMatch(), qPrintable(out));
    QVERIFY(out.contains("Saved " + folder.filePath("a b.bin")));
    QVERIFY(sameBytes(fileContents(folder.filePath("a b.bin")), behaviour.body));
}

void GetTests::stateFileKeepsNoPassword() {
    QTemporaryDir folder;
    const QString url = "ftp://bob:s%3Acret@127.0.0.1:2121/pub/file.bin";
    QFile partial(partialFileName(folder.filePath("file.bin")));
    QVERIFY(partial.open(QIODevice::WriteOnly));
    partial.resize(100);
    partial.close();
    DownloadState state{url,
                        folder.filePath("file.bin"),
                        DownloadState::partialFileOf(folder.filePath("file.bin")),
                        {100, "100:1", {{}}}};
    state.resume.parts[0].length = 100;
    QVERIFY(writeDownloadState(state));
    QVERIFY(!fileContents(DownloadState::pathFor(state.file)).contains("cret"));
    // Found again by the same command, password and all.
    const QList<DownloadState> found = findDownloadStates(folder.path(), url);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].url, QString("ftp://bob@127.0.0.1:2121/pub/file.bin"));
    QCOMPARE(found[0].file, state.file);
    QVERIFY(found[0].canContinue());
}

void GetTests::durations_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown") << 0.0 << "-:--";
    QTest::newRow("not a number") << std::nan("") << "-:--";
    QTest::newRow("part of a second, rounded up") << 0.2 << "0:01";
    QTest::newRow("minutes") << 725.0 << "12:05";
    QTest::newRow("hours") << 3723.0 << "1:02:03";
    QTest::newRow("beyond 99 hours") << 400000.0 << "-:--";
}

void GetTests::durations() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(durationText(seconds), text);
}

void GetTests::serverCannotSteerAStateFile_data() {
    QTest::addColumn<QString>("placed");  // how the state file gets there
    QTest::addColumn<bool>("sameSize");   // its size is that of the file it names
    QTest::newRow("named so by the address") << "address" << true;
    QTest::newRow("named so by the server's offer") << "offer" << true;
    QTest::newRow("already there, the size of the file it names") << "there" << true;
    QTest::newRow("already there, another size") << "there" << false;
}

// A state file shaped by a server names "x", a file of the user's, and the
// address of a later download: that download neither continues into "x" nor
// truncates it. A server-chosen name never ends in the state suffix, and a
// state file counts only for the partial file it was written for.
void GetTests::serverCannotSteerAStateFile() {
    QFETCH(QString, placed);
    QFETCH(bool, sameSize);
    FaultHttpServer server;
    QVERIFY(server.start());
    QTemporaryDir folder;
    const QByteArray mine = "the user's own file, not to be touched\n";
    QFile own(folder.filePath("x"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write(mine);
    own.close();
    const QByteArray later = randomBytes(sameSize ? mine.size() : 5000, 9);
    const QString laterUrl = server.url("/later.bin");
    const QByteArray state = QStringLiteral(R"({"url": "%1", "file": "x", "partial": "1:1",
        "size": %2, "validator": "\"v1\"", "parts": [[0, %2, 0]]})")
                                 .arg(laterUrl)
                                 .arg(later.size())
                                 .toUtf8();

    if (placed == "there") {
        QFile planted(folder.filePath("x.corvanta-get"));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write(state);
    } else {
        FaultHttpServer::Behaviour shaped;
        shaped.body = state;
        if (placed == "offer")
            shaped.contentDisposition = "attachment; filename=\"x.corvanta-get\"";
        server.setBehaviour(shaped);
        const Run first =
            runGet(folder.path(),
                   {"--quiet", server.url(placed == "offer" ? "/download" : "/x.corvanta-get")});
        QVERIFY2(first.exitCode == 0, first.err.constData());
        QVERIFY(!QFile::exists(folder.filePath("x.corvanta-get")));
        QCOMPARE(fileContents(folder.filePath("x.corvanta-get_")), state);
    }

    FaultHttpServer::Behaviour behaviour;
    behaviour.body = later;
    server.setBehaviour(behaviour);
    const Run second = runGet(folder.path(), {"--quiet", laterUrl});
    QVERIFY2(second.exitCode == 0, second.err.constData());
    QCOMPARE(fileContents(folder.filePath("x")), mine);
    QVERIFY(sameBytes(fileContents(folder.filePath("later.bin")), later));
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
        QVERIFY2(!name.endsWith(".corvanta-part"), qPrintable(name));
}

CORVANTA_TEST_MAIN(GetTests)
#include "tst_get.moc"
