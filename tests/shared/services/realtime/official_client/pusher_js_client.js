// Drives the realtime protocol's official JavaScript client (pusher-js) against the test realtime
// server and the test back-office on loopback, and prints one line per thing it sees:
//   state <name>            a connection state change after the start (connected, unavailable,
//                           disconnected, ...)
//   socket <id>             the socket id the server gave
//   ping / pong             a ping or pong that arrived from the server
//   subscribed <channel>    the server confirmed the subscription
//   subscription_error <status> <text>
//   order <json>            an order event received through the channel's binding
//   error <code>            an error the connection reported, by the protocol's code (else as JSON)
//   unsubscribed <channel>  it sent the unsubscribe asked for on its input
// Arguments: realtime port, app key, channel authorisation address, bearer token, channel name.
// A line "unsubscribe" on its standard input unsubscribes from the channel; it disconnects and
// ends when its input ends.
'use strict';
const Pusher = require('pusher-js');

const [port, key, authEndpoint, token, channelName] = process.argv.slice(2);
const say = (line) => process.stdout.write(line + '\n');

const pusher = new Pusher(key, {
    // The client insists on a cluster; with wsHost given and only the ws transport enabled it is
    // never used to build an address.
    cluster: 'loopback',
    wsHost: '127.0.0.1',
    wsPort: Number(port),
    forceTLS: false,
    enabledTransports: ['ws'],
    enableStats: false,
    channelAuthorization: {
        endpoint: authEndpoint,
        transport: 'ajax',
        headers: { Authorization: 'Bearer ' + token, Accept: 'application/json' },
    },
});
pusher.connection.bind('state_change', (states) => say('state ' + states.current));
pusher.connection.bind('connected', () => say('socket ' + pusher.connection.socket_id));
// Errors come as {type, data: {code, message}}, those of the handshake wrapped in {type, error}.
const codeOf = (error) => {
    const inner = error && error.error ? error.error : error;
    return inner && inner.data && inner.data.code;
};
pusher.connection.bind('error', (error) => say('error ' + (codeOf(error) || JSON.stringify(error))));
pusher.connection.bind('message', (message) => {
    if (message.event === 'pusher:ping') say('ping');
    if (message.event === 'pusher:pong') say('pong');
});
const channel = pusher.subscribe(channelName);
channel.bind('pusher:subscription_succeeded', () => say('subscribed ' + channelName));
channel.bind('pusher:subscription_error', (error) =>
    say('subscription_error ' + error.status + ' ' + JSON.stringify(error.error)));
channel.bind('online-order.created', (order) => say('order ' + JSON.stringify(order)));

const input = require('readline').createInterface({ input: process.stdin });
input.on('line', (line) => {
    if (line.trim() !== 'unsubscribe') return;
    pusher.unsubscribe(channelName);
    say('unsubscribed ' + channelName);
});
input.on('close', () => {
    pusher.disconnect();
    process.exit(0);
});
