#include "shared/services/realtime/api_realtime_channel_authorizer.h"

#include "core/api/api_client.h"
#include "core/utils/bounded_json.h"
#include "core/utils/json_read.h"

namespace tpos {

QCoro::Task<std::optional<QString>> ApiRealtimeChannelAuthorizer::authorize(QString socketId,
                                                                            QString channelName) {
    Json body = Json::object();
    body["socket_id"] = socketId;
    body["channel_name"] = channelName;
    const ApiHttpResponse response =
        co_await _api->send("POST", QStringLiteral("/api/pos/online-orders/realtime/auth"), body);
    if (!response.succeeded()) co_return std::nullopt;
    const Json reply =
        response.body.is_string() ? BoundedJson::parse(response.body.get<std::string>()) : response.body;
    const auto auth = JsonRead::text(reply, {"auth"});
    if (!auth || auth->isEmpty()) co_return std::nullopt;
    co_return auth;
}

} // namespace tpos
