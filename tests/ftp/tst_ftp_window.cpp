#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "FavoriteSites.h"
#include "FavoriteSitesPage.h"
#include "FtpClient.h"
#include "FtpServerFixture.h"
#include "FtpWindowDriver.h"
#include "RawFileName.h"
#include "RecordingToolHost.h"
#include "ScriptedFtpServer.h"
#include "TestEnvironment.h"
#include "fmFTP.h"
#include "newDlg.h"

using Kind = FtpServerFixture::Kind;
using FtpWindowDriver::readFile;
using FtpWindowDriver::writeFile;

namespace {

// A loopback port where a connection is refused while this lives: bound,
// never listening. A fixed port may be taken or privileged: then none is held.
class ClosedPort {
public:
    explicit ClosedPort(quint16 port = 0) : m_socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~ClosedPort() { ::close(m_socket); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    bool held() const { return m_port != 0; }
    QString text() const { return QString::number(m_port); }

private:
    int m_socket;
    quint16 m_port = 0;
};

QByteArray sample(int size) {
    QByteArray data;
    for (int i = 0; data.size() < size; ++i) {
        data += QByteArray::number(i) + ',';
    }
    return data.left(size);
}

}  // namespace

class FtpWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startsDisconnectedWithItsLayout();
    void logInFillsStartFolderAndListsTree();
    void badPasswordKeepsWindowUsable();
    void droppedConnectionIsReportedAndReconnectable();
    void closingWhileServerIsSilent_data();
    void closingWhileServerIsSilent();
    void openingFoldersAndGoingUp();
    void relativeStartFolderListsNothing();
    void makeRenameAndDelete();
    void downloadWithFileExistsAnswers_data();
    void downloadWithFileExistsAnswers();
    void refusedSizeLeavesNoLocalFile();
    void awkwardNamesShownAndFetched_data();
    void awkwardNamesShownAndFetched();
    void uploadResumeRules();
    void detailedListExport();
    void quickConnectAndLogOut();
    void anonymousLogIn();
    void handOffShowsQuickConnectOnly();
    void addressFromTheCommandLine_data();
    void addressFromTheCommandLine();
    void favoritesAddRemoveAndConnect();
    void favoritesFieldsFromTreeAndExport();
    void favoritesNeverRedirectTheSession();
    void editSavesWhatWasTyped();
    void namePromptRefusesEmptyName();

private:
    void logIn(const QString& startFolder = QString(), FtpServerFixture* server = nullptr);
    QLineEdit* field(const char* name) const { return m_window->findChild<QLineEdit*>(name); }
    QAction* action(const char* name) const { return m_window->findChild<QAction*>(name); }
    QTreeWidget* remoteTree() const { return m_window->findChild<QTreeWidget*>("tvList"); }
    QTreeWidget* favoritesTree() const { return m_window->findChild<QTreeWidget*>("TVFav"); }
    QString statusText() const { return m_window->findChild<QLabel*>("statusPanel0")->text(); }
    QString logText() const { return m_window->findChild<QTextEdit*>("memLog")->toPlainText(); }
    // The node reached by following texts from the top ("..", "/pub", ...).
    QTreeWidgetItem* node(const QStringList& texts) const;
    QStringList childTexts(QTreeWidgetItem* item) const;
    void select(const QStringList& texts);
    void open(const QStringList& texts);
    bool trigger(const char* name) { return FtpWindowDriver::trigger(*m_window, name); }
    // Favorites by their sections: every site of these tests names 127.0.0.1.
    QStringList favoriteSections() const;
    QTreeWidgetItem* favoriteNode(const QString& section) const;
    QMenu* favoritesMenu() const;
    QAction* favoriteEntry(const QString& section) const;

    std::unique_ptr<FtpServerFixture> m_pyftpd;
    std::unique_ptr<FtpServerFixture> m_vsftpd;
    std::unique_ptr<RecordingToolHost> m_host;
    std::unique_ptr<TFTPfrm> m_window;
    QList<QString> m_fileExistsAsked;
    FileExistsChoice m_fileExistsAnswer = FileExistsChoice::Cancel;
    QString m_nameAnswer;
    QStringList m_namePrompts;
    QTemporaryDir m_local;
};

void FtpWindowTest::initTestCase() {
    m_pyftpd = std::make_unique<FtpServerFixture>(Kind::Pyftpdlib);
    m_vsftpd = std::make_unique<FtpServerFixture>(Kind::Vsftpd);
    QString error;
    QVERIFY2(m_pyftpd->start(&error), qPrintable(error));
    QVERIFY2(m_vsftpd->start(&error), qPrintable(error));
}

void FtpWindowTest::cleanupTestCase() {
    m_pyftpd.reset();
    m_vsftpd.reset();
}

void FtpWindowTest::init() {
    QFile::remove(FavoritesFile::defaultPath());
    for (FtpServerFixture* server : {m_pyftpd.get(), m_vsftpd.get()}) {
        const QString folder = server->localPath(server->writableFolder());
        QDir dir(folder);
        for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            QFileInfo(dir.filePath(entry)).isDir() ? QDir(dir.filePath(entry)).removeRecursively()
                                                   : QFile::remove(dir.filePath(entry));
        }
    }
    const QString root = m_pyftpd->root();
    writeFile(root + "/pub/docs/img/logo.png", "png");
    writeFile(root + "/pub/docs/guide.txt", sample(3000));
    writeFile(root + "/pub/readme.html", "<p>hi</p>");
    writeFile(root + "/zeta.zip", "zip");
    writeFile(root + "/alpha.mp3", "mp3");
    QDir().mkpath(root + "/a/b");

    m_host = std::make_unique<RecordingToolHost>();
    m_window = std::make_unique<TFTPfrm>(*m_host);
    m_fileExistsAsked.clear();
    m_namePrompts.clear();
    m_window->setFileExistsAsker([this](const QString& name) {
        m_fileExistsAsked.append(name);
        return m_fileExistsAnswer;
    });
    m_window->setNameAsker([this](const QString& prompt, const QString& proposed) {
        m_namePrompts.append(prompt + "|" + proposed);
        return m_nameAnswer;
    });
    m_window->show();
}

void FtpWindowTest::cleanup() {
    m_window.reset();
    m_host.reset();
}

void FtpWindowTest::logIn(const QString& startFolder, FtpServerFixture* server) {
    FtpWindowDriver::logIn(*m_window, server ? *server : *m_pyftpd, startFolder);
}

QTreeWidgetItem* FtpWindowTest::node(const QStringList& texts) const {
    return FtpWindowDriver::remoteNode(*m_window, texts);
}

QStringList FtpWindowTest::childTexts(QTreeWidgetItem* item) const {
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i) {
        texts << item->child(i)->text(0);
    }
    return texts;
}

void FtpWindowTest::select(const QStringList& texts) {
    QTreeWidgetItem* item = node(texts);
    QVERIFY2(item, qPrintable(texts.join(" > ")));
    remoteTree()->setCurrentItem(item);
}

void FtpWindowTest::open(const QStringList& texts) {
    QVERIFY2(FtpWindowDriver::openRemote(*m_window, texts), qPrintable(texts.join(" > ")));
}

QStringList FtpWindowTest::favoriteSections() const {
    QStringList sections;
    for (int i = 0; i < favoritesTree()->topLevelItemCount(); ++i) {
        sections << favoritesTree()
                        ->topLevelItem(i)
                        ->data(0, FavoriteSitesPage::kSectionRole)
                        .toString();
    }
    return sections;
}

QTreeWidgetItem* FtpWindowTest::favoriteNode(const QString& section) const {
    const int index = favoriteSections().indexOf(section);
    return index < 0 ? nullptr : favoritesTree()->topLevelItem(index);
}

QMenu* FtpWindowTest::favoritesMenu() const {
    for (QObject* object : action("TBXAddToFav")->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(object)) {
            return menu;
        }
    }
    return nullptr;
}

QAction* FtpWindowTest::favoriteEntry(const QString& section) const {
    for (QAction* entry : favoritesMenu()->actions()) {
        if (entry->data().toString() == section) {
            return entry;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- session

void FtpWindowTest::startsDisconnectedWithItsLayout() {
    QCOMPARE(statusText(), QString("Ready"));
    QCOMPARE(m_host->frameCaptions.last(), QString("FTP Client - Ready"));
    QCOMPARE(m_window->windowTitle(), QString("Ftp Client"));
    QVERIFY(!action("TBXRefresh")->isEnabled());
    QVERIFY(!action("TBXFICreateList")->isEnabled());
    QVERIFY(action("btnLogin")->isVisible());
    QVERIFY(!action("btnLogout")->isVisible());
    QVERIFY(!m_window->findChild<QToolBar*>("tbQuickConnect")->isVisible());
    QCOMPARE(field("TBXedtPort")->text(), QString("21"));
    QCOMPARE(field("edtPort")->text(), QString("21"));
    QCOMPARE(field("edtTimeO")->text(), QString("6"));
    auto* pages = m_window->findChild<QTabWidget*>("pcBottom");
    QStringList visible;
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->isTabVisible(i)) {
            visible << pages->tabText(i);
        }
    }
    QCOMPARE(visible, QStringList({"Transfers", "File Info", "Options"}));
    // No favorites file: the Site Properties page, nothing to remove.
    QCOMPARE(m_window->findChild<QTabWidget*>("PCtrlSites")->currentWidget()->objectName(),
             QString("SiteProper"));
    QVERIFY(!action("TBXRemoveFromFav")->isEnabled());
    // Remote commands are out of reach while disconnected.
    QVERIFY(!m_window->findChild<QToolBar*>("tbRemote")->isEnabled());
    for (const char* name : {"TBXRefresh", "TBXRRefresh", "TBXRSort", "TBXMakeDir", "TBXRename",
                             "TBXDelete", "TBXDownload", "TBXUpload", "TBXFICreateList",
                             "TBXStopAll", "btnLogout", "TBXDisconnect"}) {
        QVERIFY2(!trigger(name), name);
    }
    QCOMPARE(remoteTree()->topLevelItemCount(), 0);
    QCOMPARE(m_host->scripted.count(), 0);
}

void FtpWindowTest::logInFillsStartFolderAndListsTree() {
    const QString alpha = m_pyftpd->localPath("/alpha.mp3");
    writeFile(alpha, sample(5120));
    QFile served(alpha);
    QVERIFY(served.open(QIODevice::ReadWrite));
    QVERIFY(served.setFileTime(QDateTime(QDate(2021, 5, 6), QTime(7, 8), Qt::UTC),
                               QFileDevice::FileModificationTime));
    served.close();
    logIn();
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 0);
    QCOMPARE(field("edtStartDir")->text(), QString("/"));
    QVERIFY(!field("edtStartDir")->isEnabled());
    QCOMPARE(statusText(), QString("Ftp Clinet - Connected."));
    QCOMPARE(m_host->frameCaptions.last(), QString("FTP Client Connected To Server: 127.0.0.1"));
    QVERIFY(action("btnLogout")->isVisible());
    QVERIFY(!action("btnLogin")->isVisible());
    QVERIFY(action("TBXRefresh")->isEnabled());
    QCOMPARE(remoteTree()->topLevelItemCount(), 1);
    // Folders first ("/" sorts before letters), then files by name.
    QCOMPARE(childTexts(node({".."})), QStringList({"/a", "/pub", "alpha.mp3", "zeta.zip"}));
    QVERIFY(node({".."})->isExpanded());
    auto* files = m_window->findChild<QTreeView*>("LVFiles");
    auto* model = static_cast<QStandardItemModel*>(files->model());
    QCOMPARE(model->rowCount(), 2);
    // The entry's facts from its listing line (pyftpdlib lists through MLSD).
    QStringList row;
    for (int column = 0; column < 5; ++column) {
        row << model->item(0, column)->text();
    }
    const QString modified = QDateTime(QDate(2021, 5, 6), QTime(7, 8), Qt::UTC)
                                 .toLocalTime()
                                 .toString("yyyy-MM-dd hh:mm");
    QCOMPARE(row, QStringList({"alpha.mp3", "5.00", modified, "/", "radfwMT"}));
    QVERIFY(model->item(0, 5)->text().contains("type=file;"));
    QVERIFY(model->item(0, 5)->text().contains(";size=5120;"));
    QVERIFY(model->item(0, 5)->text().endsWith("; alpha.mp3"));
    QCOMPARE(m_window->findChild<QTabWidget*>("PCtrlSites")->currentWidget()->objectName(),
             QString("LocalFolders"));
    // The log shows replies as "Status: " lines and never the password.
    QVERIFY(logText().contains("Status: 230"));
    QVERIFY(logText().contains("Command: PASS ****"));
    QVERIFY(!logText().contains(m_pyftpd->password()));
    // Connected: Login and Connect are gone, the remote commands are there.
    QVERIFY(!trigger("btnLogin"));
    QVERIFY(!trigger("TBXConnect"));
    QVERIFY(m_window->findChild<QToolBar*>("tbRemote")->isEnabled());
    QVERIFY(action("TBXDownload")->isEnabled());
    // A favorite's entry asks to log in while connected: a help message, nothing else.
    QVERIFY(trigger("TBXAddToFav"));
    QAction* entry = favoriteEntry("1");
    QVERIFY(entry);
    const int calls = m_host->scripted.count();
    entry->trigger();
    QCOMPARE(m_host->scripted.count(), calls + 1);
    QCOMPARE(m_host->scripted.last().text,
             QString("You are already connected. Please click Logout to disconnect."));
    QCOMPARE(m_host->scripted.last().caption, QString("FTP-Client Help Message"));
}

void FtpWindowTest::badPasswordKeepsWindowUsable() {
    field("edtPassword")->setText("wrong");
    field("edtServer")->setText("127.0.0.1");
    field("edtPort")->setText(QString::number(m_pyftpd->port()));
    field("edtUser")->setText(m_pyftpd->user());
    QVERIFY(trigger("btnLogin"));
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 1);
    QVERIFY(m_host->scripted.last().text.startsWith("530"));
    QCOMPARE(statusText(), QString("Ftp Clinet - Disconnected."));
    QVERIFY(field("edtStartDir")->isEnabled());

    field("edtPort")->setText("twenty-one");
    QVERIFY(trigger("btnLogin"));
    QCOMPARE(m_host->scripted.last().text, QString("'twenty-one' is not a valid integer value."));

    logIn();
    QCOMPARE(statusText(), QString("Ftp Clinet - Connected."));
}

void FtpWindowTest::droppedConnectionIsReportedAndReconnectable() {
    ScriptedFtpServer dropping(ScriptedFtpServer::Behaviour::DropOnCwd);
    field("edtServer")->setText("127.0.0.1");
    field("edtPort")->setText(QString::number(dropping.port()));
    field("edtUser")->setText("u");
    field("edtStartDir")->setText("/x");
    QVERIFY(trigger("btnLogin"));
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 1);
    QTRY_COMPARE(statusText(), QString("Ftp Clinet - Disconnected."));
    QCOMPARE(remoteTree()->topLevelItemCount(), 0);
    QVERIFY(!m_window->client().isConnected());
    logIn();
    QCOMPARE(statusText(), QString("Ftp Clinet - Connected."));
}

void FtpWindowTest::closingWhileServerIsSilent_data() {
    QTest::addColumn<bool>("quit");  // the program's frame closes, else the window
    QTest::addColumn<int>("answer");
    QTest::newRow("window, stopped") << false << int(Prompts::Ok);
    QTest::newRow("program, stopped") << true << int(Prompts::Ok);
    QTest::newRow("program, kept running") << true << int(Prompts::Cancel);
}

void FtpWindowTest::closingWhileServerIsSilent() {
    QFETCH(bool, quit);
    QFETCH(int, answer);
    // The frame asks every tool window before it closes, and closes the program.
    class Frame : public QWidget {
    public:
        ToolWindow* tool = nullptr;
        bool closed = false;

    protected:
        void closeEvent(QCloseEvent* event) override {
            closed = tool->queryClose();
            event->setAccepted(closed);
        }
    } frame;
    frame.tool = m_window.get();
    const auto release = qScopeGuard([&] { m_window->setParent(nullptr); });
    if (quit) {
        m_window->setParent(&frame);
        frame.show();
        m_window->show();
    }
    ScriptedFtpServer silent(ScriptedFtpServer::Behaviour::SilentPwd);
    field("edtServer")->setText("127.0.0.1");
    field("edtPort")->setText(QString::number(silent.port()));
    field("edtUser")->setText("u");
    field("edtTimeO")->setText(answer == Prompts::Ok ? "30" : "2");
    bool paintedMeanwhile = false;
    QSignalSpy closing(m_window.get(), &ToolWindow::closing);
    QTimer::singleShot(300, m_window.get(), [&] {
        paintedMeanwhile = m_window->client().isBusy();
        m_host->scripted.answerButton(Prompts::Button(answer));
        // Asked while the call runs; the window goes only once it has unwound.
        quit ? frame.close() : m_window->close();
        QVERIFY(m_window->isVisible());
    });
    QVERIFY(trigger("btnLogin"));  // waits for the PWD that never comes
    QVERIFY(paintedMeanwhile);
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Warning), 1);
    QCOMPARE(m_host->scripted.calls().first().text,
             QString("A command is still running on the server. Do you wish to stop it?"));
    if (answer == Prompts::Cancel) {
        // The command went on until its own time-out, and so did the program.
        QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 1);
        QVERIFY(m_host->scripted.last().text.contains("did not answer within"));
        QVERIFY(m_window->isVisible());
        QVERIFY(!frame.closed);
        return;
    }
    // Ended by the stop asked for, not by the half-minute time-out's error.
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 0);
    if (quit) {
        QTRY_VERIFY(frame.closed);
    } else {
        QTRY_COMPARE(closing.count(), 1);
        QVERIFY(!m_window->isVisible());
    }
}

void FtpWindowTest::openingFoldersAndGoingUp() {
    logIn("/pub");
    QCOMPARE(childTexts(node({".."})), QStringList({"/docs", "readme.html"}));
    open({"..", "/docs"});
    open({"..", "/docs", "/img"});
    QCOMPARE(childTexts(node({"..", "/docs", "/img"})), QStringList({"logo.png"}));
    QCOMPARE(childTexts(node({"..", "/docs"})), QStringList({"/img", "guide.txt"}));
    // The files list shows the files of the folder just listed.
    auto* model =
        static_cast<QStandardItemModel*>(m_window->findChild<QTreeView*>("LVFiles")->model());
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->item(0, 0)->text(), QString("logo.png"));

    // A click names the entry in the status bar; F2 asks for a new name.
    QTreeWidgetItem* guide = node({"..", "/docs", "guide.txt"});
    QTest::mouseClick(remoteTree()->viewport(), Qt::LeftButton, {},
                      remoteTree()->visualItemRect(guide).center());
    QCOMPARE(m_window->findChild<QLabel*>("statusPanel1")->text(), QString("Selected File:"));
    QCOMPARE(m_window->findChild<QLineEdit*>("statusPanel2")->text(), QString("guide.txt"));
    m_nameAnswer.clear();
    QTest::keyClick(remoteTree(), Qt::Key_F2);
    QCOMPARE(m_namePrompts, QStringList{"New File Name:|guide.txt"});

    // A file node opens nothing.
    open({"..", "/docs", "guide.txt"});
    QCOMPARE(field("edtStartDir")->text(), QString("/pub"));

    open({".."});
    QCOMPARE(field("edtStartDir")->text(), QString("/"));
    QCOMPARE(childTexts(node({".."})), QStringList({"/a", "/pub", "alpha.mp3", "zeta.zip"}));
    open({".."});
    QCOMPARE(field("edtStartDir")->text(), QString("/"));
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 0);
}

void FtpWindowTest::relativeStartFolderListsNothing() {
    logIn("pub");
    QCOMPARE(statusText(), QString("Ftp Clinet - Connected."));
    QCOMPARE(remoteTree()->topLevelItemCount(), 0);
}

void FtpWindowTest::makeRenameAndDelete() {
    const QString root = m_pyftpd->root();
    logIn("/pub");
    open({"..", "/docs"});

    // A file inside /docs is selected: the new folder goes into /docs.
    select({"..", "/docs", "guide.txt"});
    m_nameAnswer = "fresh";
    QVERIFY(trigger("TBXMakeDir"));
    QCOMPARE(m_namePrompts.last(), QString("New Folder Name|NewName"));
    QVERIFY(QDir(root + "/pub/docs/fresh").exists());
    QVERIFY(childTexts(node({"..", "/docs"})).contains("/fresh"));

    select({"..", "/docs", "guide.txt"});
    m_nameAnswer = "manual.txt";
    QVERIFY(trigger("TBXRename"));
    QCOMPARE(m_namePrompts.last(), QString("New File Name:|guide.txt"));
    QVERIFY(QFile::exists(root + "/pub/docs/manual.txt"));
    QVERIFY(childTexts(node({"..", "/docs"})).contains("manual.txt"));

    select({"..", "/docs", "/fresh"});
    m_nameAnswer = "renamed";
    QTest::keyClick(remoteTree(), Qt::Key_F2);
    QCOMPARE(m_namePrompts.last(), QString("New Folder Name:|fresh"));
    QVERIFY(QDir(root + "/pub/docs/renamed").exists());

    // Deleting asks first; No keeps the file.
    select({"..", "/docs", "manual.txt"});
    m_host->scripted.answerButton(Prompts::No);
    QVERIFY(trigger("TBXDelete"));
    QCOMPARE(m_host->scripted.last().text, QString("Do you wish to delete the manual.txt file ?"));
    QVERIFY(QFile::exists(root + "/pub/docs/manual.txt"));
    m_host->scripted.answerButton(Prompts::Yes);
    QTest::keyClick(remoteTree(), Qt::Key_Delete);
    QVERIFY(!QFile::exists(root + "/pub/docs/manual.txt"));

    select({"..", "/docs", "/renamed"});
    m_host->scripted.answerButton(Prompts::Yes);
    QVERIFY(trigger("TBXDelete"));
    QCOMPARE(m_host->scripted.last().text, QString("Do you wish to delete the /renamed folder?"));
    QVERIFY(!QDir(root + "/pub/docs/renamed").exists());
    QCOMPARE(childTexts(node({"..", "/docs"})), QStringList({"/img"}));
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 0);
}

void FtpWindowTest::downloadWithFileExistsAnswers_data() {
    QTest::addColumn<QByteArray>("existing");  // "-" for no local file
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("asked");
    const QByteArray remote = sample(3000);
    QTest::newRow("new file") << QByteArray("-") << int(FileExistsChoice::Cancel) << remote
                              << false;
    QTest::newRow("resume shorter")
        << remote.left(1200) << int(FileExistsChoice::Resume) << remote << true;
    QTest::newRow("resume as long starts over")
        << QByteArray(3000, 'x') << int(FileExistsChoice::Resume) << remote << true;
    QTest::newRow("replace") << QByteArray(5000, 'y') << int(FileExistsChoice::Replace) << remote
                             << true;
    QTest::newRow("cancel") << QByteArray("keep") << int(FileExistsChoice::Cancel)
                            << QByteArray("keep") << true;
}

void FtpWindowTest::downloadWithFileExistsAnswers() {
    QFETCH(QByteArray, existing);
    QFETCH(int, answer);
    QFETCH(QByteArray, expected);
    QFETCH(bool, asked);
    const QString local = m_local.filePath("guide.txt");
    QFile::remove(local);
    if (existing != "-") {
        writeFile(local, existing);
    }
    m_fileExistsAnswer = FileExistsChoice(answer);
    QVERIFY(!trigger("TBXDownload"));  // nothing to fetch from before log-in
    logIn("/pub");
    open({"..", "/docs"});
    select({"..", "/docs", "guide.txt"});
    m_host->scripted.answer(local);
    auto* progress = m_window->findChild<QProgressBar*>("pbTransfer");
    int barSeen = -1;
    connect(&m_window->client(), &FtpClient::dataProceeded, progress,
            [&] { barSeen = progress->isVisible() ? progress->value() : -2; });
    QVERIFY(trigger("TBXDownload"));
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 0);
    QCOMPARE(m_fileExistsAsked.size(), asked ? 1 : 0);
    if (readFile(local) == expected && expected.size() == 3000) {
        QCOMPARE(barSeen, 3000);
    }
    QCOMPARE(readFile(local), expected);
    if (answer != int(FileExistsChoice::Cancel) || !asked) {
        QCOMPARE(statusText(), "Done Transferring " + local);
    }
    QVERIFY(!m_window->findChild<QProgressBar*>("pbTransfer")->isVisible());
}

void FtpWindowTest::refusedSizeLeavesNoLocalFile() {
    const QString local = m_local.filePath("refused.txt");
    QFile::remove(local);
    m_window->findChild<QCheckBox*>("cbAsciiMode")->setChecked(true);  // pyftpdlib: no SIZE
    logIn("/pub");
    select({"..", "readme.html"});
    m_host->scripted.answer(local);
    QVERIFY(trigger("TBXDownload"));
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 1);
    QVERIFY(!QFile::exists(local));
    QVERIFY(m_window->client().isReady());
}

void FtpWindowTest::awkwardNamesShownAndFetched_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("pyftpdlib, MLSD") << int(Kind::Pyftpdlib);
    QTest::newRow("vsftpd, LIST") << int(Kind::Vsftpd);
}

void FtpWindowTest::awkwardNamesShownAndFetched() {
    QFETCH(int, kind);
    FtpServerFixture* server = Kind(kind) == Kind::Pyftpdlib ? m_pyftpd.get() : m_vsftpd.get();
    // Blanks, and a name in Latin-1 that the tree can only show with a replacement.
    const QList<QByteArray> names = {"with  two blanks.txt", "caf\xe9.txt"};
    // A folder the server lets us delete in.
    const QString folder = server->writableFolder() == "/" ? "/names" : server->writableFolder();
    QDir().mkpath(server->localPath(folder));
    for (const QByteArray& name : names) {
        QVERIFY(writeFileAtRawPath(QFile::encodeName(server->localPath(folder + "/")) + name,
                                   sample(4000) + name));
    }
    logIn(folder, server);
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 0);
    const QString shown = QString("caf") + QChar(QChar::ReplacementCharacter) + ".txt";
    QCOMPARE(childTexts(node({".."})), QStringList({shown, "with  two blanks.txt"}));
    for (const QString& text : {shown, QString("with  two blanks.txt")}) {
        select({"..", text});
        const QString local = m_local.filePath(QString("fetched-%1.txt").arg(kind));
        QFile::remove(local);
        m_host->scripted.answer(local);
        QVERIFY(trigger("TBXDownload"));
        QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 0);
        const QByteArray name = text == shown ? names[1] : names[0];
        QCOMPARE(readFile(local), sample(4000) + name);
    }
    // DELE names it exactly too.
    select({"..", shown});
    m_host->scripted.answerButton(Prompts::Yes);
    QTest::keyClick(remoteTree(), Qt::Key_Delete);
    QCOMPARE(m_host->scripted.last().text, "Do you wish to delete the " + shown + " file ?");
    const QByteArray latin = QFile::encodeName(server->localPath(folder + "/")) + names[1];
    QCOMPARE(::access(latin.constData(), F_OK), -1);
    QCOMPARE(childTexts(node({".."})), QStringList({"with  two blanks.txt"}));
    // Qt cannot name the Latin-1 file; the bytes can.
    for (const QByteArray& name : names) {
        ::unlink((QFile::encodeName(server->localPath(folder + "/")) + name).constData());
    }
    QDir().rmdir(server->localPath("/names"));
}

void FtpWindowTest::uploadResumeRules() {
    // vsftpd this time; its writable folder is /pub.
    const QString remote = m_vsftpd->localPath("/pub/up.bin");
    const QByteArray content = sample(200000);
    const QString local = m_local.filePath("up.bin");
    writeFile(local, content);
    logIn("/pub", m_vsftpd.get());

    // New on the server: STOR, no question.
    select({".."});
    m_host->scripted.answer(local);
    QVERIFY(trigger("TBXUpload"));
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 0);
    QVERIFY(m_fileExistsAsked.isEmpty());
    QCOMPARE(readFile(remote), content);
    QVERIFY(childTexts(node({".."})).contains("up.bin"));

    // A shorter remote file is resumed with APPE from its length.
    writeFile(remote, content.left(70000));
    m_fileExistsAnswer = FileExistsChoice::Resume;
    select({"..", "up.bin"});
    m_host->scripted.answer(local);
    QVERIFY(trigger("TBXUpload"));
    QCOMPARE(m_fileExistsAsked, QStringList({"up.bin"}));
    QCOMPARE(readFile(remote), content);
    QVERIFY(logText().contains("Command: APPE up.bin"));

    // As long as the local file: the whole file again with STOR.
    writeFile(remote, QByteArray(content.size(), 'z'));
    m_host->scripted.answer(local);
    const int storesBefore = logText().count("Command: STOR up.bin");
    QVERIFY(trigger("TBXUpload"));
    QCOMPARE(readFile(remote), content);
    QCOMPARE(logText().count("Command: STOR up.bin"), storesBefore + 1);
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 0);
}

void FtpWindowTest::detailedListExport() {
    ScriptedFtpServer server(ScriptedFtpServer::Behaviour::Normal);
    // A name in a legacy encoding and trailing blanks: saved as the server sent them.
    server.listing =
        "drwxr-xr-x 2 u g 4096 Jan 01 2020 docs\r\n"
        "-rw-r--r-- 1 u g 5 Jan 01 2020 caf\xe9 menu.txt  \r\n";
    field("edtServer")->setText("127.0.0.1");
    field("edtPort")->setText(QString::number(server.port()));
    field("edtUser")->setText("u");
    m_window->findChild<QCheckBox*>("cbPassiveMode")->setChecked(true);
    QVERIFY(trigger("btnLogin"));
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 0);
    // A name typed without its extension names an existing file: asked first.
    writeFile(m_local.filePath("listing.txt"), "an older listing");
    m_host->scripted.answer(m_local.filePath("listing"));
    m_host->scripted.answerButton(Prompts::Yes);
    QVERIFY(trigger("TBXFICreateList"));
    const ScriptedPrompts::Call& call = m_host->scripted.calls().at(m_host->scripted.count() - 2);
    QCOMPARE(call.caption, QString("FTP Client = Export FTP Files List"));
    QVERIFY(call.text.endsWith("127.0.0.1_Files_List.txt"));
    QCOMPARE(m_host->scripted.last().text,
             QString("listing.txt already exists.\nDo you want to replace it?"));
    QCOMPARE(readFile(m_local.filePath("listing.txt")), server.listing);
}

void FtpWindowTest::quickConnectAndLogOut() {
    QVERIFY(!trigger("TBXQConnect"));  // its bar is hidden
    QVERIFY(trigger("TBXVShowQuick"));
    QVERIFY(m_window->findChild<QToolBar*>("tbQuickConnect")->isVisible());
    QVERIFY(trigger("TBXQConnect"));
    QCOMPARE(m_host->scripted.last().text,
             QString("You must enter a valid FTP address to connect."));
    field("TBXedtServer")->setText("127.0.0.1");
    field("TBXedtUser")->setText(m_pyftpd->user());
    field("TBXedtPassword")->setText(m_pyftpd->password());
    field("TBXedtPort")->setText(QString::number(m_pyftpd->port()));
    field("edtStartDir")->setText("/ignored");
    QVERIFY(trigger("TBXQConnect"));
    QCOMPARE(field("edtUser")->text(), m_pyftpd->user());
    QCOMPARE(field("edtServer")->text(), QString("127.0.0.1"));
    QCOMPARE(field("edtDesc")->text(), QString("Quick Connect"));
    QCOMPARE(field("edtStartDir")->text(), QString("/"));  // always asked
    QCOMPARE(childTexts(node({".."})).size(), 4);

    QVERIFY(trigger("btnLogout"));
    QVERIFY(!m_window->client().isConnected());
    QCOMPARE(remoteTree()->topLevelItemCount(), 0);
    QCOMPARE(statusText(), QString("Ftp Clinet - Disconnected."));
    QCOMPARE(m_host->frameCaptions.last(), QString("FTP Client - Ready"));
    QVERIFY(field("edtStartDir")->isEnabled());
    QVERIFY(!trigger("btnLogout"));
    QVERIFY(!trigger("TBXRefresh"));
    QVERIFY(!trigger("TBXDownload"));
    QVERIFY(action("TBXQConnect")->isVisible());  // back for the next connection
    QCOMPARE(remoteTree()->topLevelItemCount(), 0);
}

void FtpWindowTest::anonymousLogIn() {
    QVERIFY(trigger("TBXFIanonymous"));  // cancelled
    QCOMPARE(m_host->scripted.last().text,
             QString("You must enter a valid FTP address to connect."));
    // The anonymous log-in always uses port 21, which this test holds closed
    // where it may; elsewhere (not privileged, or a server of the machine has
    // the port) only the fields are checked, not the refused connection.
    const ClosedPort ftpPort(21);
    m_host->scripted.answer(QString("127.0.0.1"));
    QVERIFY(trigger("TBXFIanonymous"));
    QCOMPARE(m_host->scripted.calls()[2].caption, QString("Connect To Anonymous FTP"));
    QCOMPARE(field("edtUser")->text(), QString("anonymous"));
    QCOMPARE(field("edtPort")->text(), QString("21"));
    QCOMPARE(field("edtDesc")->text(), QString("Anonymous FTP Login"));
    if (ftpPort.held()) {
        QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 1);
        QCOMPARE(statusText(), QString("Ftp Clinet - Disconnected."));
    }

    auto* anonymous = m_window->findChild<QCheckBox*>("cbAnonymous");
    field("edtUser")->setText("bob");
    anonymous->click();
    QCOMPARE(field("edtUser")->text(), QString("anonymous"));
    field("edtUser")->setText("bob");
    anonymous->click();
    QCOMPARE(field("edtUser")->text(), QString("bob"));
}

void FtpWindowTest::handOffShowsQuickConnectOnly() {
    m_window->handOffAddress("ftp.example.test");
    QVERIFY(m_window->findChild<QToolBar*>("tbQuickConnect")->isVisible());
    QVERIFY(action("TBXVShowQuick")->isChecked());
    QCOMPARE(action("TBXVShowQuick")->text(), QString("Hide Quick Connect Toolbar"));
    QCOMPARE(field("TBXedtServer")->text(), QString("ftp.example.test"));
    QVERIFY(!m_window->client().isConnected());
    QVERIFY(!m_window->client().isBusy());
}

void FtpWindowTest::addressFromTheCommandLine_data() {
    QTest::addColumn<QString>("address");   // USER, PASSWORD and PORT are the server's
    QTest::addColumn<QVariant>("typed");    // the password typed when asked; null: Cancel
    QTest::addColumn<QStringList>("root");  // what the window lists; empty: not logged in
    QTest::addColumn<QString>("selected");
    QTest::newRow("folder, password in the address")
        << "ftp://USER:PASSWORD@127.0.0.1:PORT/pub/" << QVariant()
        << QStringList{"/docs", "readme.html"} << "";
    QTest::newRow("file, password asked")
        << "ftp://USER@127.0.0.1:PORT/pub/docs/guide.txt" << QVariant("PASSWORD")
        << QStringList{"/img", "guide.txt"} << "guide.txt";
    QTest::newRow("bare host, encoded password")
        << "ftp://USER:%50ASSWORD@127.0.0.1:PORT" << QVariant()
        << QStringList{"/a", "/pub", "alpha.mp3", "zeta.zip"} << "";
    QTest::newRow("password asked, cancelled")
        << "ftp://USER@127.0.0.1:PORT/pub/" << QVariant() << QStringList() << "";
}

// The address a later start names: logged in through the quick-connect bar,
// its folder listed as the root, its file selected there.
void FtpWindowTest::addressFromTheCommandLine() {
    QFETCH(QString, address);
    QFETCH(QVariant, typed);
    QFETCH(QStringList, root);
    QFETCH(QString, selected);
    QString password = m_pyftpd->password();
    // The "%50" row spells the password's first letter encoded.
    if (address.contains("%50"))
        address.replace("%50ASSWORD",
                        "%" + QString::number(password.at(0).unicode(), 16) + password.mid(1));
    address.replace("USER", m_pyftpd->user())
        .replace("PASSWORD", password)
        .replace("PORT", QString::number(m_pyftpd->port()));
    const bool asks = !address.contains(":" + password + "@") && !address.contains("%");
    if (typed.isValid())
        m_host->scripted.answer(typed.toString().replace("PASSWORD", password));

    m_window->openAddress(address);
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 0);
    QCOMPARE(field("TBXedtServer")->text(), QString("127.0.0.1"));
    QCOMPARE(field("TBXedtUser")->text(), m_pyftpd->user());
    QCOMPARE(field("TBXedtPort")->text(), QString::number(m_pyftpd->port()));
    QCOMPARE(m_host->scripted.count(), asks ? 1 : 0);
    QCOMPARE(m_window->client().isConnected(), !root.isEmpty());
    if (root.isEmpty()) {
        QCOMPARE(remoteTree()->topLevelItemCount(), 0);
        return;
    }
    QCOMPARE(childTexts(node({".."})), root);
    QCOMPARE(remoteTree()->currentItem() && remoteTree()->currentItem() != node({".."})
                 ? remoteTree()->currentItem()->text(0)
                 : QString(),
             selected);
}

// -------------------------------------------------------------- favorites

void FtpWindowTest::favoritesAddRemoveAndConnect() {
    QVERIFY(trigger("TBXAddToFav"));
    QCOMPARE(m_host->scripted.last().text,
             QString("Please fill in all the correct details for the FTP connection"));
    // Every site names 127.0.0.1; only the third one's port has a server.
    const ClosedPort closed;
    const QString served = QString::number(m_pyftpd->port());
    for (const QString& port : {closed.text(), closed.text(), served}) {
        field("edtServer")->setText("127.0.0.1");
        field("edtUser")->setText(m_pyftpd->user());
        field("edtPassword")->setText(m_pyftpd->password());
        field("edtPort")->setText(port);
        QVERIFY(trigger("TBXAddToFav"));
    }
    QCOMPARE(favoriteSections(), QStringList({"1", "2", "3"}));
    QCOMPARE(favoriteNode("3")->text(0), QString("127.0.0.1"));
    QCOMPARE(favoriteNode("3")->childCount(), 8);
    QVERIFY(action("TBXFavHeader")->isVisible());

    // The menu's remove item keeps the state it had when the window was shown
    // (no file then); the tree's context menu removes.
    QVERIFY(!trigger("TBXRemoveFromFav"));
    QVERIFY(FtpWindowDriver::chooseFromContextMenu(
        favoritesTree(), favoritesTree()->visualItemRect(favoriteNode("2")).center(),
        "Remove From Favotites "));
    QCOMPARE(favoriteSections(), QStringList({"1", "3"}));
    field("edtPort")->setText(closed.text());
    QVERIFY(trigger("TBXAddToFav"));
    FavoritesFile file(FavoritesFile::defaultPath());
    QCOMPARE(file.sections(), QStringList({"1", "3", "4"}));

    // One menu entry per site after any number of rebuilds.
    m_window->RebuildFavorites();
    QMenu* menu = favoritesMenu();
    QVERIFY(menu);
    QStringList entries;
    bool afterHeader = false;
    for (QAction* entry : menu->actions()) {
        if (afterHeader && !entry->isSeparator()) {
            QCOMPARE(entry->text(), QString("127.0.0.1"));
            entries << entry->data().toString();
        }
        afterHeader = afterHeader || entry == action("TBXFavHeader");
    }
    QCOMPARE(entries, QStringList({"1", "3", "4"}));

    // The entry connects to its own site, whichever is selected, though
    // every favorite names the same host.
    favoritesTree()->setCurrentItem(favoriteNode("1"));
    QCOMPARE(field("edtPort")->text(), closed.text());
    QAction* entry = favoriteEntry("3");
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 0);
    QCOMPARE(statusText(), QString("Ftp Clinet - Connected."));
    QCOMPARE(field("edtPort")->text(), served);
    QCOMPARE(favoritesTree()->currentItem(), favoriteNode("3"));
}

void FtpWindowTest::favoritesFieldsFromTreeAndExport() {
    FavoritesFile file(FavoritesFile::defaultPath());
    TFavoriteSite first;
    first.server = "127.0.0.1";
    first.description = "first";
    first.user = "alice";
    first.startDir = "/pub";
    file.add(first);
    TFavoriteSite second;
    second.server = "127.0.0.1";
    second.description = "second";
    second.port = "2121";
    second.password = "plain";
    second.passive = true;
    file.add(second);
    // A new window reads the file when shown.
    m_window = std::make_unique<TFTPfrm>(*m_host);
    m_window->show();
    QCOMPARE(m_window->findChild<QTabWidget*>("PCtrlSites")->currentWidget()->objectName(),
             QString("FavSites"));
    QVERIFY(action("TBXRemoveFromFav")->isEnabled());
    QCOMPARE(field("edtDesc")->text(), QString("second"));  // last shown is selected

    // Selecting a detail line fills the fields from its site.
    QTreeWidgetItem* portLine = favoritesTree()->topLevelItem(1)->child(4);
    QCOMPARE(portLine->text(0), QString("Port: 2121"));
    favoritesTree()->setCurrentItem(favoritesTree()->topLevelItem(0)->child(0));
    favoritesTree()->setCurrentItem(portLine);
    QCOMPARE(field("edtDesc")->text(), QString("second"));
    QCOMPARE(field("edtPort")->text(), QString("2121"));
    QCOMPARE(field("edtUser")->text(), QString("None"));
    QCOMPARE(field("edtStartDir")->text(), QString(""));
    QVERIFY(m_window->findChild<QCheckBox*>("cbPassiveMode")->isChecked());

    // Details once expanded stay expanded.
    QTreeWidgetItem* firstSite = favoritesTree()->topLevelItem(0);
    firstSite->setExpanded(true);
    favoritesTree()->collapseItem(firstSite);
    QVERIFY(firstSite->isExpanded());
    m_window->RebuildFavorites();
    QVERIFY(!favoritesTree()->topLevelItem(0)->isExpanded());

    // Edit overwrites the site of the line it is chosen on; the fields typed
    // for that site are not refilled by the click.
    field("edtDesc")->setText("edited");
    QTreeWidgetItem* secondSite = favoritesTree()->topLevelItem(1);
    favoritesTree()->expandItem(secondSite);
    QVERIFY(FtpWindowDriver::chooseFromContextMenu(
        favoritesTree(), favoritesTree()->visualItemRect(secondSite->child(2)).center(),
        "Edit Site Properties"));
    QCOMPARE(file.site("2").description, QString("edited"));
    QCOMPARE(file.site("2").port, QString("2121"));

    QVERIFY(trigger("TBXClearText"));
    QCOMPARE(field("edtServer")->text(), QString());
    QCOMPARE(field("edtPort")->text(), QString("2121"));

    // "favorites-copy" is saved as "favorites-copy.txt"; that file is there
    // already: "No" keeps it and goes back to the save dialog.
    writeFile(m_local.filePath("favorites-copy.txt"), "mine");
    const QString replace("favorites-copy.txt already exists.\nDo you want to replace it?");
    m_host->scripted.answer(m_local.filePath("favorites-copy"));
    m_host->scripted.answerButton(Prompts::No);
    m_host->scripted.answer(QVariant());  // then cancelled
    QVERIFY(trigger("TBXExportFav"));
    QCOMPARE(m_host->scripted.last().caption, QString("FTP Client = Export Favorites"));
    QCOMPARE(m_host->scripted.last().text, m_local.filePath("favorites-copy.txt"));
    QVERIFY(m_host->scripted.hasText(replace));
    QCOMPARE(readFile(m_local.filePath("favorites-copy.txt")), QByteArray("mine"));
    m_host->scripted.answer(m_local.filePath("favorites-copy"));
    m_host->scripted.answerButton(Prompts::Yes);
    QVERIFY(trigger("TBXExportFav"));
    QCOMPARE(m_host->scripted.last().text, replace);
    QCOMPARE(readFile(m_local.filePath("favorites-copy.txt")), readFile(file.path()));
    QVERIFY(readFile(file.path()).contains("Password=plain\r\n"));
}

void FtpWindowTest::favoritesNeverRedirectTheSession() {
    // Same-named files in the session's folder and in a favorite's start folder.
    writeFile(m_pyftpd->root() + "/a/readme.html", "keep me");
    FavoritesFile file(FavoritesFile::defaultPath());
    TFavoriteSite other;
    other.server = "127.0.0.1";
    other.description = "other";
    other.startDir = "/a";
    file.add(other);
    TFavoriteSite spare = other;
    spare.description = "spare";
    file.add(spare);
    logIn("/pub");
    m_window->RebuildFavorites();
    auto* pages = m_window->findChild<QTabWidget*>("PCtrlSites");
    pages->setCurrentWidget(m_window->findChild<QWidget*>("FavSites"));
    QVERIFY(FtpWindowDriver::chooseFromContextMenu(
        favoritesTree(), favoritesTree()->visualItemRect(favoriteNode("2")).center(),
        "Remove From Favotites "));  // refills from the file as well
    QCOMPARE(favoriteSections(), QStringList{"1"});
    QCOMPARE(field("edtDesc")->text(), QString("other"));
    QCOMPARE(field("edtStartDir")->text(), QString("/pub"));  // the session's root

    select({"..", "readme.html"});
    m_host->scripted.answerButton(Prompts::Yes);
    QVERIFY(trigger("TBXDelete"));
    QCOMPARE(m_host->scripted.countOf(Prompts::Kind::Error), 0);
    QVERIFY(!QFile::exists(m_pyftpd->root() + "/pub/readme.html"));
    QCOMPARE(readFile(m_pyftpd->root() + "/a/readme.html"), QByteArray("keep me"));
    QCOMPARE(m_host->frameCaptions.last(), QString("FTP Client Connected To Server: 127.0.0.1"));
    open({".."});
    // One level up from /pub, not from /a.
    QCOMPARE(childTexts(node({".."})), QStringList({"/a", "/pub", "alpha.mp3", "zeta.zip"}));
}

void FtpWindowTest::editSavesWhatWasTyped() {
    FavoritesFile file(FavoritesFile::defaultPath());
    TFavoriteSite first;
    first.server = "127.0.0.1";
    first.description = "old";
    file.add(first);
    TFavoriteSite second;
    second.server = "127.0.0.1";
    second.description = "second";
    file.add(second);
    m_window = std::make_unique<TFTPfrm>(*m_host);
    m_window->show();
    favoritesTree()->setCurrentItem(favoriteNode("1"));
    QCOMPARE(field("edtDesc")->text(), QString("old"));
    // Typed on the Site Properties page; back on the tree, the site's own
    // detail line is picked for the context menu's "Edit Site Properties".
    auto* pages = m_window->findChild<QTabWidget*>("PCtrlSites");
    pages->setCurrentWidget(m_window->findChild<QWidget*>("SiteProper"));
    field("edtDesc")->setText("typed");
    field("edtPort")->setText("2121");
    pages->setCurrentWidget(m_window->findChild<QWidget*>("FavSites"));
    QTreeWidgetItem* firstSite = favoriteNode("1");
    favoritesTree()->expandItem(firstSite);
    QVERIFY(FtpWindowDriver::chooseFromContextMenu(
        favoritesTree(), favoritesTree()->visualItemRect(firstSite->child(2)).center(),
        "Edit Site Properties"));
    QCOMPARE(file.site("1").description, QString("typed"));
    QCOMPARE(file.site("1").port, QString("2121"));
    QCOMPARE(file.site("2").description, QString("second"));
}

void FtpWindowTest::namePromptRefusesEmptyName() {
    TNewDialog dialog(m_host->scripted, "New Folder Name", "NewName");
    QCOMPARE(dialog.windowTitle(), QString("New Folder Name"));
    QCOMPARE(dialog.field()->text(), QString("NewName"));
    dialog.field()->clear();
    dialog.accept();
    QCOMPARE(m_host->scripted.last().text, QString("The value can not be empty"));
    QCOMPARE(dialog.result(), QString());
    dialog.field()->setText("docs");
    dialog.accept();
    QCOMPARE(dialog.result(), QString("docs"));
}

CORVANTA_TEST_MAIN(FtpWindowTest)
#include "tst_ftp_window.moc"
