// The endpoints of the phone's API, by the names of the path table, and the
// helpers they share. Internal to the record_net files.
#pragma once
#include <cstdint>
#include <json-c/json.h>
#include <string>

#include "qor_http.h"
#include "record_net.h"

// HTTP status of a refusal (README, "HTTP API").
#define RECORD_NET_HTTP_BAD_REQUEST 400         // a key missing or malformed
#define RECORD_NET_HTTP_UNAUTHORIZED 401        // no session, wrong password
#define RECORD_NET_HTTP_NOT_FOUND 404           // unknown path, no such file or thumbnail
#define RECORD_NET_HTTP_METHOD_NOT_ALLOWED 405  // HEAD of a path with an effect
#define RECORD_NET_HTTP_CONFLICT 409            // refused while recording runs
#define RECORD_NET_HTTP_TOO_MANY_REQUESTS 429   // password tries from this address must wait
#define RECORD_NET_HTTP_SERVER_ERROR 500        // the unit could not do it
#define RECORD_NET_HTTP_GATEWAY_TIMEOUT 504     // the supervisor did not answer

namespace record_net {

typedef int (*Handler)(QOR_HTTP_CTX* ctx);

int verifypassword(QOR_HTTP_CTX* ctx);
int keepalive(QOR_HTTP_CTX* ctx);
int getthumbnail(QOR_HTTP_CTX* ctx);
int changevtrack(QOR_HTTP_CTX* ctx);
int setinformation(QOR_HTTP_CTX* ctx);
int getinformation(QOR_HTTP_CTX* ctx);
int startrecordvod(QOR_HTTP_CTX* ctx);
int stoprecordvod(QOR_HTTP_CTX* ctx);
int startliveview(QOR_HTTP_CTX* ctx);
int stopliveview(QOR_HTTP_CTX* ctx);
int stub(QOR_HTTP_CTX* ctx);
int setnetwork(QOR_HTTP_CTX* ctx);
int getconfiguration(QOR_HTTP_CTX* ctx);
int setconfiguration(QOR_HTTP_CTX* ctx);
int setcommand(QOR_HTTP_CTX* ctx);
int newfirmware(QOR_HTTP_CTX* ctx);
int newbinary(QOR_HTTP_CTX* ctx);
int getstatus(QOR_HTTP_CTX* ctx);
int getstatusfactory(QOR_HTTP_CTX* ctx);
int getfilelist(QOR_HTTP_CTX* ctx);
int getfileinfo(QOR_HTTP_CTX* ctx);
int filedownload(QOR_HTTP_CTX* ctx);
int changeliveview(QOR_HTTP_CTX* ctx);
int getdriverecordDB(QOR_HTTP_CTX* ctx);
int getgpsrecordDB(QOR_HTTP_CTX* ctx);
int deldriverecordDBrange(QOR_HTTP_CTX* ctx);
int setbookmark(QOR_HTTP_CTX* ctx);
int getbookmarkstat(QOR_HTTP_CTX* ctx);
int bookmarkcancel(QOR_HTTP_CTX* ctx);
int deletefile(QOR_HTTP_CTX* ctx);
int testvolume(QOR_HTTP_CTX* ctx);
int sendsignal(QOR_HTTP_CTX* ctx);

// Sets the HTTP status of the refusal and returns -1.
int Fail(QOR_HTTP_CTX* ctx, int httpStatus);
// Traces `trace` and refuses with 409: the phone must stop recording first.
int RefuseWhileRecording(QOR_HTTP_CTX* ctx, const char* trace);
// Answers the JSON object and releases it; 0, or -1 (500) when the answer
// cannot be given.
int RespondJson(QOR_HTTP_CTX* ctx, json_object* root);
// Waits for the record/live state to become 0, checking every 100 ms,
// `tries` times at most. True when it is 0.
bool WaitForStopped(int tries);
// Asks the supervisor and waits for its answer (request and wait). False on
// a time-out, which is traced and answered with 504.
bool AskSupervisor(QOR_HTTP_CTX* ctx, int id, const void* data = nullptr, int len = 0);
// The request's number `key`; false, traced "No '<key>' value given!", when it
// carries none (the endpoint then refuses with 400).
bool RequiredInt(QOR_HTTP_CTX* ctx, const char* key, int32_t* value);
// Whether the request carries `key` at all, whatever its value (a value the
// key's own read refused counts too).
bool KeyGiven(QOR_HTTP_CTX* ctx, const char* key);
// A client's text as it may go into a log line: no control characters, at
// most 256 of them.
std::string LogText(const char* text);

}  // namespace record_net
