#pragma once

#include "core/async/lifetime.h"
#include "core/di/app_container.h"

#include <QByteArray>
#include <QCoroTask>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace lirune {

class ApiClient;

// Uploads user-chosen media (one multipart part named "file") and answers the
// stored URL, or nothing on any failure.
class UploadService {
public:
    explicit UploadService(std::shared_ptr<ApiClient> client);

    QCoro::Task<std::optional<QString>> uploadAvatar(QString path);
    QCoro::Task<std::optional<QString>> uploadImage(QString path);
    QCoro::Task<std::optional<QString>> uploadImageData(QByteArray bytes);
    QCoro::Task<std::optional<QString>> uploadVideo(QString path);
    void dispose();

private:
    QCoro::Task<std::optional<QString>> _upload(QString endpoint, QString path, QByteArray bytes, QString fileName,
                                                const char *errorPrefix);
    std::shared_ptr<ApiClient> _client;
    bool _isDisposed = false;
    QSet<QString> _uploadingKeys;
    Lifetime _lifetime;
};

extern const Provider<UploadService> uploadServiceProvider;

} // namespace lirune
