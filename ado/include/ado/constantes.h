#pragma once
// The classic option, state and type numbers, under their classic names so
// that callers read as the algorithms they implement.

#include <cstdint>

namespace ado {

// Object state: a bit set. A connection running an asynchronous statement is
// open and executing (5); a recordset being opened asynchronously is only
// executing (4) until its rows are there.
enum ObjectState : int {
    adStateClosed = 0,
    adStateOpen = 1,
    adStateConnecting = 2,
    adStateExecuting = 4,
};

enum CursorLocation : int { adUseServer = 2, adUseClient = 3 };

enum PositionEnum : int { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };

enum CursorType : int {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};

enum LockType : int {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};

// Options of Open and Execute; -1 is "unspecified" (synchronous, with rows).
enum Opciones : int {
    adOptionUnspecified = -1,
    adAsyncExecute = 16,
    adAsyncConnect = 16,
    adExecuteNoRecords = 128,
};

enum EventStatus : int { adStatusOK = 1, adStatusErrorsOccurred = 2, adStatusCancel = 4 };

enum EditMode : int { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2 };

enum SchemaEnum : int { adSchemaTables = 20 };

// Field types, by their classic numbers.
enum DataType : int {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBoolean = 11,
    adVariant = 12,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adBigInt = 20,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

}  // namespace ado
