/* The station's OPC client library: the eleven operations the reading thread of an "Asuan" line
 * uses to reach its conveyor PLC, spoken as OPC UA binary over opc.tcp (security policy None,
 * anonymous user). Plain C so that the station loads it at run time (dlopen) from the folder of
 * its executable; file name ORVEX_OPC_BIBLIOTECA.
 *
 * Names are zero-terminated UTF-8 texts:
 *   - server name: the endpoint URL "opc.tcp://host:port[/path]" (port 4840 when omitted);
 *     anything else does not connect;
 *   - item name: a node id text "ns=<n>;s=<text>", "ns=<n>;i=<number>" (also "s=..." and "i=..."
 *     for namespace 0); any other name is the string identifier of a node in namespace 1.
 * Values are texts: numbers in decimal ("." as decimal mark), Boolean "1" or "0", strings as they
 * are, a null value or a value with a bad status empty. A write converts its text to the data
 * type of the item's node, read once when the item was added.
 *
 * Every call is serialised by one lock of the library and bounded by a time-out
 * (ORVEX_OPC_LIMITE_MS); a connection whose server stopped answering, closed the link or sent a
 * message the library refuses is closed, and every later call on it returns
 * ORVEX_OPC_ERRO_COMUNICACAO until it is disconnected. Messages over ORVEX_OPC_MAIOR_MENSAGEM
 * bytes (or chunks over ORVEX_OPC_MAIOR_CHUNK) are refused. */
#ifndef ORVEX_OPC_H
#define ORVEX_OPC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVEX_OPC_BIBLIOTECA "libOrvexOPC.so"

#define ORVEX_OPC_LIMITE_MS 3000
#define ORVEX_OPC_MAIOR_CHUNK 65536
#define ORVEX_OPC_MAIOR_MENSAGEM (4 * 1024 * 1024)
/* Names fetched from the server's Objects folder, at most. */
#define ORVEX_OPC_MAXIMO_NOMES 100

/* Results of the calls that report one. */
#define ORVEX_OPC_OK 0
#define ORVEX_OPC_ERRO_HANDLE (-1)      /* unknown connection, group or item */
#define ORVEX_OPC_ERRO_COMUNICACAO (-2) /* link lost, time-out, refused message */
#define ORVEX_OPC_ERRO_STATUS (-3)      /* the server answered with a bad status */
#define ORVEX_OPC_ERRO_VALOR (-4)       /* the text does not convert to the item's type */

/* Connection handle, or -1 when there is no connection. The machine name must be empty (this
 * computer); buffering is accepted and has no effect. */
int32_t ConnectOPC(const char* maquina, const char* servidor, int32_t buffer);
/* Group handle (above 0), or -1. The rate and dead band are accepted and have no effect. */
int32_t AddOPCGroup(int32_t conexao, const char* nome, int32_t* taxa, float* banda_morta);
/* Number of variables in the server's Objects folder (at most ORVEX_OPC_MAXIMO_NOMES), or -1. */
int32_t NumberOfOPCItems(int32_t conexao);
/* Fills the buffer with the name of the item (0-based), cut to the buffer's size. */
int32_t GetOPCItemName(int32_t conexao, int32_t numero, char* buffer, int32_t tamanho);
/* Item handle (above 0), or a negative result: the node does not exist or cannot be read. */
int32_t AddOPCItem(int32_t conexao, int32_t grupo, const char* item);
/* Fills `valor` (a buffer of `tamanho` bytes) with the value's text, the 64-bit file time of its
 * time stamp (100 ns since 1601-01-01 UTC) and the OPC quality (192 good, 64 uncertain, 0 bad).
 * A bad status still gives ORVEX_OPC_OK, with an empty text and quality 0. */
int32_t ReadOPCItem(int32_t conexao, int32_t grupo, int32_t item, char* valor, int32_t tamanho,
                    int64_t* tempo, int32_t* qualidade);
/* Days since 1899-12-30 (a date-time as the station's clock counts it) of a file time. */
int32_t ConvertFileTimeToVBDate(const int64_t* tempo, double* data);
int32_t WriteOPCItem(int32_t conexao, int32_t grupo, int32_t item, const char* valor,
                     int32_t assincrono);
int32_t RemoveOPCItem(int32_t conexao, int32_t grupo, int32_t item);
int32_t RemoveOPCGroup(int32_t conexao, int32_t grupo);
int32_t DisconnectOPC(int32_t conexao);

#ifdef __cplusplus
}
#endif

#endif
