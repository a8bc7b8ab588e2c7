/*
 * Sends one media file as a multipart form and reads the answer. A caller awaits the upload, tests
 * the answer with isUploaded and only then asks for the URL, because uploadedUrl dereferences the
 * data unchecked.
 */
#include "features/chat/providers/message_media_upload.h"

#include "core/json/json_reader.h"
#include "core/services/api/api_client.h"
#include "core/utils/temp_file_lease.h"

namespace lirune {

QCoro::Task<ApiResponse<Json>> uploadMediaFile(std::shared_ptr<ApiClient> client, QString endpoint, QString path,
                                               QString fileName, QList<MultipartForm::Field> fields) {
    // Lives in the coroutine frame, so the lease is held until the awaited upload ends. It has to
    // be made before `path` is moved into the form part.
    const TempFileLease uploading(path);
    MultipartForm form;
    form.fields = std::move(fields);
    MultipartForm::FilePart part;
    part.name = QStringLiteral("file");
    part.fileName = std::move(fileName);
    part.path = std::move(path);
    form.files.append(std::move(part));
    co_return co_await client->upload(std::move(endpoint), std::move(form));
}

bool isUploaded(const ApiResponse<Json> &answer) { return answer.code == 0 && answer.data.has_value(); }

QString uploadedUrl(const ApiResponse<Json> &answer) {
    const auto url = JsonReader(*answer.data).textOrNull("url");
    if (!url) throw JsonReadError("url: expected text");
    return *url;
}

} // namespace lirune
