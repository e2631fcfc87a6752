// Simulated conveyor PLC of an "Asuan" line, reached over OPC UA (opc.tcp, security None,
// anonymous). Its variables live in namespace 1, under the Objects folder:
//   <write>   (default "Esteira.Pronto", Boolean)        the station writes 1 when ready, 0 when busy
//   <ident>   (default "Esteira.Identificador", Int16)  1: a box's data waits; the station resets it
//   HeartBit_Linha01, HeartBit_Linha02 (Boolean)        the station's label acknowledgements
//   <read>[0] .. <read>[31] (String)                    one character code per slot, in decimal
//   Teste.<type> for each built-in type the station's client converts (for its tests)
//   Teste.SlotRuim (Int16, -1)                          writing N gives data slot N a bad status
//                                                       (a failed sensor) until it is written again
//
// With --every MS it sends the demo's boxes by itself: once the station is ready and the last box
// was taken, the next box string goes into the data slots and the identifier becomes 1. It prints
// "listening <url>" when it accepts connections, then "sent <box>", "taken", "ready <0|1>" and
// "heartbeat <n>" as they happen, one per line.

"use strict";
const os = require("os");
const path = require("path");
const { OPCUAServer } = require("node-opcua-server");
const { Variant, DataType } = require("node-opcua-variant");
const { StatusCodes } = require("node-opcua-status-code");
const { OPCUACertificateManager } = require("node-opcua-certificate-manager");

function options(argv) {
    const o = {
        port: 4841, every: 0, first: 1000000041, count: 10, pieces: 10, write: "Esteira.Pronto", ident: "Esteira.Identificador",
        read: "Esteira.Dados", pki: path.join(os.tmpdir(), "orvex-plc-pki"), extra: 0,
    };
    for (let i = 2; i < argv.length; i += 2) {
        const name = argv[i].replace(/^--/, "");
        if (!(name in o) || i + 1 >= argv.length) {
            console.error(`usage: plc_opcua.js [--${Object.keys(o).join(" N] [--")} N]`);
            process.exit(2);
        }
        o[name] = typeof o[name] === "number" ? Number(argv[i + 1]) : argv[i + 1];
    }
    return o;
}

function say(line) {
    process.stdout.write(line + "\n");
}

// Box data string: product code (9), pre-label number (10), temperature class, line type, a free
// character, pieces (2), "%", net weight in grams and "g". The demo's pre-labels cycle through its
// three products from 1000000001 on.
function boxString(o, n) {
    const pad = (v, w) => String(v).padStart(w, "0");
    const preLabel = o.first + (n % o.count);
    const kind = (preLabel - 1000000001) % 3;
    const grams = [20000, 15000, 10000][kind] + (n % 3) * 150;
    return pad(1001 + kind, 9) + pad(preLabel, 10) + "R1 " + pad(o.pieces, 2) + "%" + grams + "g";
}

const testTypes = {
    Boolean: false, SByte: -5, Byte: 200, Int16: -300, UInt16: 60000, Int32: -70000,
    UInt32: 4000000000, Int64: [0, 5], UInt64: [0, 7], Float: 1.5, Double: 2.25, String: "texto",
};

async function main() {
    const o = options(process.argv);
    const certificateManager = new OPCUACertificateManager({
        rootFolder: o.pki, automaticallyAcceptUnknownCertificate: true,
    });
    const server = new OPCUAServer({
        port: o.port,
        securityPolicies: ["http://opcfoundation.org/UA/SecurityPolicy#None"],
        securityModes: [1],
        allowAnonymous: true,
        serverCertificateManager: certificateManager,
        buildInfo: { productName: "Orvex PLC simulator" },
    });
    await server.initialize();
    const space = server.engine.addressSpace;
    const ns = space.getOwnNamespace();
    const objects = space.rootFolder.objects;
    const variables = {};
    const add = (name, dataType, value) => {
        variables[name] = ns.addVariable({
            organizedBy: objects, browseName: name, nodeId: `s=${name}`, dataType,
            accessLevel: "CurrentRead | CurrentWrite", userAccessLevel: "CurrentRead | CurrentWrite",
            value: new Variant({ dataType: DataType[dataType], arrayType: 0 /* scalar */, value }),
        });
        return variables[name];
    };
    add(o.write, "Boolean", false);
    add(o.ident, "Int16", 0);
    add("HeartBit_Linha01", "Boolean", false);
    add("HeartBit_Linha02", "Boolean", false);
    for (let i = 0; i < 32; i++) add(`${o.read}[${i}]`, "String", "");
    for (const [type, value] of Object.entries(testTypes)) add(`Teste.${type}`, type, value);
    add("Teste.SlotRuim", "Int16", -1);
    // More variables than a client fetches the names of (--extra N).
    for (let i = 0; i < o.extra; i++) add(`Extra.${i}`, "Int16", i);

    const value = (name) => variables[name].readValue().value.value;
    variables[o.write].on("value_changed", (dv) => say(`ready ${dv.value.value ? 1 : 0}`));
    variables[o.ident].on("value_changed", (dv) => { if (dv.value.value === 0) say("taken"); });
    variables["Teste.SlotRuim"].on("value_changed", (dv) => {
        const slot = variables[`${o.read}[${dv.value.value}]`];
        if (slot) slot.setValueFromSource(slot.readValue().value, StatusCodes.BadSensorFailure);
    });
    for (const n of [1, 2]) {
        variables[`HeartBit_Linha0${n}`].on("value_changed", (dv) => {
            if (dv.value.value) say(`heartbeat ${n}`);
        });
    }

    let sent = 0;
    const sendBox = () => {
        if (!value(o.write) || value(o.ident) !== 0) return;
        const box = boxString(o, sent++);
        for (let i = 0; i < 32; i++) {
            variables[`${o.read}[${i}]`].setValueFromSource(new Variant({
                dataType: DataType.String, value: i < box.length ? String(box.charCodeAt(i)) : "",
            }));
        }
        variables[o.ident].setValueFromSource(new Variant({ dataType: DataType.Int16, value: 1 }));
        say(`sent ${box}`);
    };
    if (o.every > 0) setInterval(sendBox, o.every);

    await server.start();
    say(`listening opc.tcp://127.0.0.1:${o.port}`);
    const stop = async () => {
        await server.shutdown(0);
        process.exit(0);
    };
    process.on("SIGTERM", stop);
    process.on("SIGINT", stop);
}

main().catch((e) => {
    console.error(e);
    process.exit(1);
});
