#include "core/services/upload_service.h"

#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/utils/temp_file_lease.h"

#include <QFileInfo>

namespace lirune {

const Provider<UploadService> uploadServiceProvider{
    "uploadServiceProvider", [](AppContainer &c) { return std::make_shared<UploadService>(c.read(apiClientProvider)); }};

UploadService::UploadService(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

void UploadService::dispose() {
    _isDisposed = true;
    _uploadingKeys.clear();
}

QCoro::Task<std::optional<QString>> UploadService::_upload(QString endpoint, QString path, QByteArray bytes,
                                                           QString fileName, const char *errorPrefix) {
    const TempFileLease uploading(path);
    try {
        MultipartForm form;
        MultipartForm::FilePart part;
        part.name = QStringLiteral("file");
        part.fileName = fileName;
        if (!path.isEmpty()) {
            const QFileInfo info(path);
            if (!info.isFile() || !info.isReadable()) throw std::runtime_error("cannot read file " + path.toStdString());
            part.path = path;
        } else {
            part.bytes = bytes;
        }
        form.files.append(part);
        const ApiResponse<Json> r = co_await _client->upload(endpoint, std::move(form));
        if (r.code != 0 || !r.data) co_return std::nullopt;
        co_return JsonReader(*r.data).textOrNull("url");
    } catch (const std::exception &e) {
        LOG_LINE("Upload", QString::fromLatin1(errorPrefix) + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> UploadService::uploadAvatar(QString path) {
    const QString name = path.section(QLatin1Char('/'), -1);
    co_return co_await _upload(QStringLiteral("/upload/avatar"), path, {}, name, "Avatar error: ");
}

QCoro::Task<std::optional<QString>> UploadService::uploadVideo(QString path) {
    const QString name = path.section(QLatin1Char('/'), -1);
    co_return co_await _upload(QStringLiteral("/upload/video"), path, {}, name, "Video error: ");
}

QCoro::Task<std::optional<QString>> UploadService::uploadImageData(QByteArray bytes) {
    co_return co_await _upload(QStringLiteral("/upload/image"), QString(), bytes, QStringLiteral("video_thumb.jpg"),
                               "Image data error: ");
}

QCoro::Task<std::optional<QString>> UploadService::uploadImage(QString path) {
    if (_isDisposed) co_return std::nullopt;
    const QString key = QStringLiteral("image:") + path;
    if (_uploadingKeys.contains(key)) co_return std::nullopt;
    _uploadingKeys.insert(key);
    const QString name = path.section(QLatin1Char('/'), -1);
    auto alive = _lifetime.guard();
    auto result = co_await _upload(QStringLiteral("/upload/image"), path, {}, name, "Image error: ");
    if (alive) _uploadingKeys.remove(key);
    co_return result;
}

} // namespace lirune
