// Publishing a moment against the test backend: the media go up one file at
// a time, then the moment is posted with their URLs in the order chosen;
// failed uploads leave images out, or keep the moment from being posted.
#include "chat_list_rig.h"
#include "core/services/api/api_client.h"
#include "core/services/upload_service.h"
#include "features/moments/providers/moment_provider.h"
#include "features/moments/providers/moment_publisher.h"
#include "server/backend.h"
#include "server/json.h"
#include "test_main.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

using namespace lirune;
using testserver::TestServer;

namespace {

using Outcome = MomentPublisher::Outcome;

// How one chosen file answers its upload.
enum class UploadAnswer { url, none, throws };

} // namespace

// Qt Test runs the private slots one by one on this single object. Each test drives the publisher
// through run(), or calls it directly, and then judges the result by what the rig's server
// recorded and stored.
class MomentPublisherTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ChatListRig> _rig;
    // Lives as long as the test object, not one test, so files from earlier tests are still there.
    // Helpers that reuse a name write the same content again.
    QTemporaryDir _dir;

    TestServer &server() { return _rig->server(); }
    // Read from the current rig's container, so it is only usable between init() and cleanup().
    std::shared_ptr<MomentNotifier> feed() { return _rig->c->read(momentProvider); }

    // A distinct JPEG per number, so uploaded copies can be told apart.
    QString picture(int n) {
        // Both width and hue depend on n: picture(1) is 41 wide with hue 70, picture(2) 42 wide
        // with hue 140. Hues repeat after 36 numbers, but the width still differs.
        QImage img(40 + n, 30, QImage::Format_RGB32);
        img.fill(QColor::fromHsv((n * 70) % 360, 200, 200));
        const QString path = _dir.filePath(QStringLiteral("p%1.jpg").arg(n));
        img.save(path, "JPEG");
        return path;
    }
    // Just 2048 equal bytes, not a playable clip; the tests only compare bytes. The file is closed
    // when f goes out of scope, before any caller reads it.
    QString video() {
        const QString path = _dir.filePath(QStringLiteral("clip.mp4"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(2048, 'v'));
        return path;
    }
    // The bytes behind an uploaded URL ("/uploads/<name>").
    QByteArray uploaded(const QString &url) {
        // Section -1 is the part after the last slash, which is looked up in the server's upload
        // directory. A file that can't be opened gives an empty array, which then fails the
        // comparison with a real picture.
        QFile f(QDir(server().uploadDir()).filePath(url.section(QLatin1Char('/'), -1)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray fileBytes(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The real uploads, except that files listed in `answers` answer as told.
    MomentMediaUploads uploads(QHash<QString, UploadAnswer> answers) {
        MomentMediaUploads real = MomentMediaUploads::of(std::make_shared<UploadService>(_rig->c->read(apiClientProvider)));
        // Starts as a full copy, so whatever isn't wrapped below keeps its real behaviour.
        MomentMediaUploads u = real;
        // Wraps one upload function and keeps its signature, so the publisher can't tell the
        // difference. The answers are captured by value because the caller's hash may be gone when
        // the upload is called.
        auto wrap = [answers](std::function<QCoro::Task<std::optional<QString>>(QString)> inner) {
            return [answers, inner](QString path) -> QCoro::Task<std::optional<QString>> {
                // A path that isn't listed falls back to url, meaning a real upload.
                const UploadAnswer a = answers.value(path, UploadAnswer::url);
                // Thrown inside a coroutine, so the exception is kept in the task and reaches the
                // publisher when it awaits the upload, not when it calls it.
                if (a == UploadAnswer::throws) throw std::runtime_error("disk went away");
                if (a == UploadAnswer::none) co_return std::nullopt;
                auto inFlight = inner(path);
                co_return co_await inFlight;
            };
        };
        u.image = wrap(real.image);
        u.video = wrap(real.video);
        return u;
    }
    Outcome run(MomentDraft draft, QHash<QString, UploadAnswer> answers = {}) {
        // Outlives the wait below, so the page pointer stays set for the whole publish and the run
        // can't end as abandoned for lack of a page.
        QObject page;
        // waitFor spins an event loop until the task is done, which lets a plain test function get
        // the coroutine's result.
        return QCoro::waitFor(MomentPublisher::publish(std::move(draft), uploads(std::move(answers)), feed(),
                                                       QPointer<QObject>(&page), {}));
    }
    // Gives a default Json when no post was recorded, so check the outcome or posts() before
    // reading fields.
    testserver::Json lastPost() {
        const auto r = server().lastRequest(QStringLiteral("/moment/publish"), "POST");
        return r ? testserver::Json::parse(r->body.toStdString()) : testserver::Json();
    }
    // Cast to int because QCOMPARE wants both sides to have the same type.
    int posts() { return int(server().requests(QStringLiteral("/moment/publish"), "POST").size()); }

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        test::openLocalDatabase();
        QVERIFY(_dir.isValid());
    }
    // Runs before every test and every data row. The rig must exist before server() is used, and
    // clearing the log afterwards makes the counts and order lists cover only the test's own
    // requests.
    void init() {
        _rig = std::make_unique<test::ChatListRig>();
        QVERIFY(_rig->start());
        server().clearRequests();
    }
    void cleanup() { _rig.reset(); }

    // Uploads come first, one at a time in the order chosen; then one post
    // carries their URLs in that order, with the topics picked and written.
    void imagesUploadThenPost() {
        MomentDraft d;
        d.text = QStringLiteral("去 #旅行 吃 #美食,好吃");
        d.images = {picture(1), picture(2), picture(3)};
        d.selectedTopics = {QStringLiteral("旅行")};
        d.visibility = MomentVisibility::contacts;
        QCOMPARE(run(d), Outcome::published);

        // Keeps only uploads and the post, so other requests to the server can't disturb the
        // expected order.
        QStringList order;
        for (const auto &r : server().requests())
            if (r.apiPath.startsWith(QLatin1String("/upload/")) || r.apiPath == QLatin1String("/moment/publish"))
                order << r.apiPath;
        QCOMPARE(order, (QStringList{"/upload/image", "/upload/image", "/upload/image", "/moment/publish"}));
        const auto body = lastPost();
        QCOMPARE(body["content_type"].get<int>(), 2);
        QCOMPARE(body["visibility"].get<int>(), 2);
        QCOMPARE(body["content"].get<std::string>(), d.text.toStdString());
        const auto urls = body["media_urls"];
        QCOMPARE(int(urls.size()), 3);
        // Comparing bytes by index proves both that the order was kept and that the files arrived
        // unchanged.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(uploaded(QString::fromStdString(urls[i].get<std::string>())), fileBytes(d.images.at(i)));
        QStringList topics;
        for (const auto &t : body["topics"]) topics << QString::fromStdString(t.get<std::string>());
        // The picked topic comes first, then those found in the text. "旅行" is both picked and
        // written, and it is expected twice: duplicates are not merged.
        QCOMPARE(topics, (QStringList{"旅行", "旅行", "美食,好吃"}));
    }

    // Which uploads fail decides whether anything is posted and with what.
    void failedUploads_data() {
        QTest::addColumn<int>("images"); // 0: a video moment
        QTest::addColumn<QList<int>>("noneAt");
        QTest::addColumn<int>("throwsAt"); // -1: nothing throws
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QList<int>>("posted"); // indexes of the files whose URLs are posted

        // Files 0 and 2 go up and file 1 is left out, so the second posted URL must belong to file
        // 2.
        QTest::newRow("second of three answers none") << 3 << QList<int>{1} << -1 << Outcome::published
                                                      << QList<int>{0, 2};
        QTest::newRow("every image answers none") << 3 << QList<int>{0, 1, 2} << -1 << Outcome::uploadFailed
                                                  << QList<int>{};
        // Unlike an empty answer, which drops just that image, an exception fails the whole
        // publish even though file 0 had already gone up.
        QTest::newRow("an upload throws") << 3 << QList<int>{} << 1 << Outcome::uploadFailed << QList<int>{};
        QTest::newRow("the video answers none") << 0 << QList<int>{0} << -1 << Outcome::uploadFailed << QList<int>{};
        QTest::newRow("the video throws") << 0 << QList<int>{} << 0 << Outcome::uploadFailed << QList<int>{};
        QTest::newRow("the video goes up") << 0 << QList<int>{} << -1 << Outcome::published << QList<int>{0};
    }
    void failedUploads() {
        QFETCH(int, images);
        QFETCH(QList<int>, noneAt);
        QFETCH(int, throwsAt);
        QFETCH(Outcome, outcome);
        QFETCH(QList<int>, posted);
        MomentDraft d;
        QStringList files;
        if (images) {
            for (int i = 0; i < images; ++i) files << picture(10 + i);
            d.images = files;
        } else {
            files << video();
            d.video = files.first();
        }
        QHash<QString, UploadAnswer> answers;
        // Keys are the same path strings the draft holds, since the wrapper looks answers up by
        // path.
        for (int i : noneAt) answers.insert(files.at(i), UploadAnswer::none);
        if (throwsAt >= 0) answers.insert(files.at(throwsAt), UploadAnswer::throws);

        QCOMPARE(run(d, answers), outcome);
        QCOMPARE(posts(), outcome == Outcome::published ? 1 : 0);
        // Without a post there is no body to check.
        if (outcome != Outcome::published) return;
        const auto urls = lastPost()["media_urls"];
        QCOMPARE(int(urls.size()), int(posted.size()));
        for (int i = 0; i < posted.size(); ++i)
            QCOMPARE(uploaded(QString::fromStdString(urls[i].get<std::string>())), fileBytes(files.at(posted.at(i))));
        // Image moments are posted as content type 2, video moments as 3.
        QCOMPARE(lastPost()["content_type"].get<int>(), images ? 2 : 3);
    }

    // The video's still goes up before the video and becomes the thumbnail.
    void videoStillBeforeVideo() {
        MomentDraft d;
        d.video = video();
        QImage still(32, 18, QImage::Format_RGB32);
        still.fill(Qt::darkCyan);
        QByteArray jpeg;
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        // The format has to be named, as a buffer has no file extension to derive it from.
        still.save(&buf, "JPEG");
        d.videoThumbnail = jpeg;
        QCOMPARE(run(d), Outcome::published);
        QStringList order;
        for (const auto &r : server().requests())
            if (r.apiPath.startsWith(QLatin1String("/upload/")) || r.apiPath == QLatin1String("/moment/publish"))
                order << r.apiPath;
        // The still uses the image endpoint, not the video one.
        QCOMPARE(order, (QStringList{"/upload/image", "/upload/video", "/moment/publish"}));
        const auto body = lastPost();
        QCOMPARE(uploaded(QString::fromStdString(body["video_thumbnail"].get<std::string>())), jpeg);
    }

    // A page gone before the uploads ends the publish silently: nothing posted.
    void pageGoneDuringUploads() {
        MomentDraft d;
        d.images = {picture(30), picture(31)};
        // On the heap because the upload wrapper deletes it midway; the QPointer handed to the
        // publisher then turns null.
        auto *page = new QObject;
        MomentMediaUploads u = uploads({});
        auto first = u.image;
        // page is read from the closure after the await, so the function object must outlive the
        // upload. The delete counts on the publisher stopping after the first picture, as a second
        // call would delete page again.
        u.image = [page, first](QString path) -> QCoro::Task<std::optional<QString>> {
            auto inFlight = first(path);
            auto url = co_await inFlight;
            delete page; // closed while the first picture went up
            co_return url;
        };
        const Outcome o = QCoro::waitFor(MomentPublisher::publish(d, u, feed(), QPointer<QObject>(page), {}));
        QCOMPARE(o, Outcome::abandoned);
        // The second picture is never sent: the missing page is noticed between uploads, not just
        // before the post.
        QCOMPARE(server().requests(QStringLiteral("/upload/image"), "POST").size(), 1);
        QCOMPARE(posts(), 0);
    }

    // The topics written in a text: "#" up to the next white space.
    void topicsInText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("topics");
        QTest::newRow("punctuation stays") << "#旅行 and #美食,好吃" << QStringList{"旅行", "美食,好吃"};
        // A "#" followed by a space yields nothing. In "##" the first starts a topic and the
        // second is its text, hence "#".
        QTest::newRow("lone hash") << "a # b ##" << QStringList{"#"};
        QTest::newRow("none") << "   " << QStringList{};
        QTest::newRow("ideographic space") << QStringLiteral("#旅行\u3000好吃") << QStringList{"旅行"};
        // The no-break space ends a topic too, and "好吃" is dropped because no "#" precedes it.
        QTest::newRow("no-break space") << QStringLiteral("#旅行\u00A0好吃 #美食") << QStringList{"旅行", "美食"};
    }
    void topicsInText() {
        QFETCH(QString, text);
        QFETCH(QStringList, topics);
        QCOMPARE(MomentPublisher::topicsInText(text), topics);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file
// rather than a header.
LIRUNE_TEST_MAIN(MomentPublisherTest)
#include "moment_publisher_test.moc"
