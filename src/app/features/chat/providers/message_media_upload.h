#pragma once

#include "core/services/api/api_response.h"
#include "core/services/api/multipart_form.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

namespace lirune {

class ApiClient;

// One message media upload: the file at `path` as the part "file" named
// `fileName` (its content type follows the name's extension), plus `fields`.
QCoro::Task<ApiResponse<Json>> uploadMediaFile(std::shared_ptr<ApiClient> client, QString endpoint, QString path,
                                               QString fileName, QList<MultipartForm::Field> fields = {});

// Code 0 with data.
bool isUploaded(const ApiResponse<Json> &answer);

// The "url" of a successful upload answer; throws JsonReadError when it is
// not a text (or the data is no object).
QString uploadedUrl(const ApiResponse<Json> &answer);

} // namespace lirune
