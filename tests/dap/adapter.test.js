// brelk dap driven by the Debug Adapter Protocol's own test client (DebugClient of
// @vscode/debugadapter-testsupport) against the simulated module: launch, breakpoints,
// stepping, variables, output, an uncaught exception, exit codes and error responses.
// Environment: BRELK (the program), PROGRAMS (the debugger tests' programs, sources
// beside their classes), PROJECTS (the examples).
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const cp = require('node:child_process');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const BRELK = process.env.BRELK;
const PROGRAMS = process.env.PROGRAMS;
const PROJECTS = process.env.PROJECTS;
// A busy machine or a sanitizer build links and downloads slowly.
const TIMEOUT = 30000;

const source = (name) => path.join(PROGRAMS, name);
const launchArgs = (mainClass, extra = {}) => ({ mainClass, classpath: PROGRAMS, port: 'sim', ...extra });

async function withClient(body) {
    const dc = new DebugClient(BRELK, 'dap', 'corvane');
    dc.defaultTimeout = TIMEOUT;
    await dc.start();
    try {
        await body(dc);
    } finally {
        await dc.stop();
    }
}

// Runs an action and waits for the stop it leads to, registered before it can arrive.
async function stopAfter(dc, action, reason, where) {
    const [, stack] = await Promise.all([action(), dc.assertStoppedLocation(reason, where)]);
    return stack;
}

async function startStopped(dc, mainClass, breakpoint) {
    await dc.hitBreakpoint(launchArgs(mainClass), breakpoint);
}

async function variablesOf(dc, reference) {
    const response = await dc.variablesRequest({ variablesReference: reference });
    return Object.fromEntries(response.body.variables.map((v) => [v.name, v]));
}

test('initialize answers what the adapter does, and nothing more', () =>
    withClient(async (dc) => {
        const response = await dc.initializeRequest();
        const c = response.body;
        assert.strictEqual(c.supportsConfigurationDoneRequest, true);
        assert.strictEqual(c.supportsTerminateRequest, true);
        assert.strictEqual(c.supportsExceptionInfoRequest, true);
        assert.strictEqual(c.supportsStepBack, false);
        assert.strictEqual(c.supportsSetVariable, false);
        assert.strictEqual(c.supportsConditionalBreakpoints, false);
    }));

test('a breakpoint is hit, and next, stepIn and stepOut go where a source reader expects', () =>
    withClient(async (dc) => {
        const walker = source('Walker.java');
        await startStopped(dc, 'Walker', { path: walker, line: 10 });
        await stopAfter(dc, () => dc.nextRequest({ threadId: 1 }), 'step', { path: walker, line: 11 });
        await stopAfter(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint', { path: walker, line: 10 });
        await stopAfter(dc, () => dc.stepInRequest({ threadId: 1 }), 'step', { path: source('Counter.java'), line: 6 });
        const stack = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
        assert.deepStrictEqual(stack.map((f) => [f.name, f.line]), [['Counter::bump()', 6], ['Walker::main()', 10]]);
        // Out of bump: to the line after the call in main, not back onto the call's line.
        await stopAfter(dc, () => dc.stepOutRequest({ threadId: 1 }), 'step', { path: walker, line: 11 });
    }));

test('a breakpoint on a comment line moves to the next line with code', () =>
    withClient(async (dc) => {
        const walker = source('Walker.java');
        await dc.hitBreakpoint(launchArgs('Walker'), { path: walker, line: 9 }, { path: walker, line: 10 },
                               { path: walker, line: 10 });
    }));

test('variables show objects, arrays and strings as the Debugger window does, opened on demand', () =>
    withClient(async (dc) => {
        await startStopped(dc, 'Frames', { path: source('Frames.java'), line: 41 });
        const stack = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
        assert.deepStrictEqual(stack.map((f) => [f.name, f.line]),
                               [['Frames::b()', 41], ['Frames::a()', 32], ['Frames::main()', 26]]);
        const scopes = (await dc.scopesRequest({ frameId: stack[0].id })).body.scopes;
        assert.deepStrictEqual(scopes.map((s) => s.name), ['Locals', 'Statics']);
        const locals = await variablesOf(dc, scopes[0].variablesReference);
        assert.strictEqual(locals.m.value, "3 0x0003 '..'");
        assert.strictEqual(locals.m.type, 'int');
        assert.strictEqual(locals.bt.value, "65 0x41 'A'");
        assert.strictEqual(locals.z.value, 'true');
        assert.match(locals.str.value, /^"s" \(0x[0-9A-F]{4}\)$/);
        assert.strictEqual(locals.last.value, 'out of scope');

        assert.strictEqual(locals.arr.type, 'int[]');
        assert.ok(locals.arr.variablesReference > 0, 'an array opens');
        const elements = await variablesOf(dc, locals.arr.variablesReference);
        assert.deepStrictEqual(Object.keys(elements), ['[0]', '[1]']);
        assert.strictEqual(elements['[0]'].value, "0 0x0000 '..'");

        assert.ok(locals.this.variablesReference > 0, 'an object opens');
        const fields = await variablesOf(dc, locals.this.variablesReference);
        assert.strictEqual(fields.x.value, "-2 0xFFFE '..'");
        assert.strictEqual(fields.on.value, 'false');
        assert.match(fields.label.value, /^"lab"/);
        assert.strictEqual(fields.next.value, 'null');
        const raw = await variablesOf(dc, fields.raw.variablesReference);
        assert.strictEqual(raw['[0]'].value, "-1 0xFF '.'");

        const statics = await variablesOf(dc, scopes[1].variablesReference);
        const frames = await variablesOf(dc, statics.Frames.variablesReference);
        assert.match(frames.title.value, /^"ti"/);
        assert.strictEqual(frames.count.value, "0 0x0000 '..'");

        // A caller's locals, as they stand in the caller.
        const callerScopes = (await dc.scopesRequest({ frameId: stack[1].id })).body.scopes;
        const callerLocals = await variablesOf(dc, callerScopes[0].variablesReference);
        assert.strictEqual(callerLocals.n.value, "1 0x0001 '..'");
    }));

test('evaluate reads a local, a field below it and a static by name', () =>
    withClient(async (dc) => {
        await startStopped(dc, 'Frames', { path: source('Frames.java'), line: 41 });
        const value = async (expression, context = 'watch') =>
            (await dc.evaluateRequest({ expression, context })).body.result;
        assert.strictEqual(await value('m'), "3 0x0003 '..'");
        assert.strictEqual(await value('this.x'), "-2 0xFFFE '..'");
        assert.strictEqual(await value('this.raw[2]'), "0 0x00 '.'");
        assert.match(await value('Frames.title', 'hover'), /^"ti"/);
        assert.match(await value('title'), /^"ti"/);
        await assert.rejects(dc.evaluateRequest({ expression: 'nothing', context: 'watch' }), /No variable `nothing' here/);
    }));

test('the program\'s text comes as stdout output, and its end as exited 0 and terminated', () =>
    withClient(async (dc) => {
        const exited = dc.waitForEvent('exited');
        const terminated = dc.waitForEvent('terminated');
        await Promise.all([
            dc.configurationSequence(),
            dc.launch(launchArgs('Walker')),
            dc.assertOutput('stdout', 'total 6\n'),
        ]);
        assert.strictEqual((await exited).body.exitCode, 0);
        await terminated;
    }));

test('an uncaught exception stops with its class and line, and the end exits with 1', () =>
    withClient(async (dc) => {
        // Waited for before the launch: the program throws as soon as it runs.
        const [stopped] = await Promise.all([
            dc.waitForEvent('stopped'),
            dc.configurationSequence(),
            dc.launch(launchArgs('Faulty')),
        ]);
        assert.strictEqual(stopped.body.reason, 'exception');
        assert.match(stopped.body.description, /java\.lang\.ArithmeticException/);
        const frame = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
        assert.strictEqual(frame.line, 6);
        assert.strictEqual(path.basename(frame.source.path), 'Faulty.java');
        const info = await dc.exceptionInfoRequest({ threadId: 1 });
        assert.strictEqual(info.body.exceptionId, 'java.lang.ArithmeticException');
        const exited = dc.waitForEvent('exited');
        await dc.continueRequest({ threadId: 1 });
        assert.strictEqual((await exited).body.exitCode, 1);
    }));

test('noDebug runs the program as brelk run does: the exception on stderr, exit code 1', () =>
    withClient(async (dc) => {
        const exited = dc.waitForEvent('exited');
        await Promise.all([
            dc.configurationSequence(),
            dc.launch(launchArgs('Faulty', { noDebug: true })),
            dc.assertOutput('stderr', 'Exception: java.lang.ArithmeticException\n'),
        ]);
        assert.strictEqual((await exited).body.exitCode, 1);
    }));

test('pause stops a program that never stops by itself', () =>
    withClient(async (dc) => {
        await Promise.all([dc.configurationSequence(), dc.launch(launchArgs('Looper'))]);
        await stopAfter(dc, () => dc.pauseRequest({ threadId: 1 }), 'pause', { path: source('Looper.java'), line: 7 });
    }));

test('six breakpoints at most: the seventh is refused with a message, never dropped', () =>
    withClient(async (dc) => {
        await Promise.all([dc.waitForEvent('initialized'), dc.launch(launchArgs('Walker', { stopOnEntry: true }))]);
        const walker = await dc.setBreakpointsRequest({
            source: { path: source('Walker.java') },
            breakpoints: [7, 8, 10, 11, 13, 14].map((line) => ({ line })),
        });
        assert.deepStrictEqual(walker.body.breakpoints.map((b) => b.verified), [true, true, true, true, true, true]);
        const counter = await dc.setBreakpointsRequest({ source: { path: source('Counter.java') }, breakpoints: [{ line: 6 }] });
        assert.strictEqual(counter.body.breakpoints[0].verified, false);
        assert.match(counter.body.breakpoints[0].message, /six breakpoints at most/);
        // Replacing a source's breakpoints frees their places.
        await dc.setBreakpointsRequest({ source: { path: source('Walker.java') }, breakpoints: [] });
        const again = await dc.setBreakpointsRequest({ source: { path: source('Counter.java') }, breakpoints: [{ line: 6 }] });
        assert.strictEqual(again.body.breakpoints[0].verified, true);
        await stopAfter(dc, () => dc.configurationDoneRequest(), 'entry', { path: source('Walker.java'), line: 7 });
        await stopAfter(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint', { path: source('Counter.java'), line: 6 });
    }));

test('text typed in the debug console goes to the program\'s terminal', () =>
    withClient(async (dc) => {
        const args = { mainClass: 'Echo', classpath: path.join(PROJECTS, 'Echo'), port: 'sim' };
        await Promise.all([
            dc.configurationSequence(),
            dc.launch(args),
            dc.assertOutput('stdout', 'Type a line and press Enter (an empty line stops):\n'),
        ]);
        const exited = dc.waitForEvent('exited');
        await dc.evaluateRequest({ expression: 'abc', context: 'repl' });
        await dc.customRequest('terminalInput', { text: '\r' });
        assert.strictEqual((await exited).body.exitCode, 0);
    }));

test('error responses: unknown requests, requests out of order, missing arguments', () =>
    withClient(async (dc) => {
        await assert.rejects(dc.nextRequest({ threadId: 1 }), /The request `next' cannot be carried out now/);
        await assert.rejects(dc.customRequest('bogus'), /Unknown debug adapter request `bogus'/);
        await dc.initializeRequest();
        await assert.rejects(dc.initializeRequest(), /cannot be carried out now/);
        await assert.rejects(dc.launchRequest({ classpath: PROGRAMS }), /launch needs the argument mainClass/);
        await assert.rejects(dc.launchRequest({ mainClass: 'NoSuchClass', classpath: PROGRAMS, port: 'sim' }),
                             /NoSuchClass/);
        await assert.rejects(dc.variablesRequest({ variablesReference: 1 }), /cannot be carried out now/);
    }));

test('a malformed message is told on the console, and the adapter goes on', () =>
    withClient(async (dc) => {
        const console = [];
        dc.on('output', (e) => console.push(e.body.output));
        dc.outputStream.write('Content-Length: x\r\n\r\n');
        dc.outputStream.write('Content-Length: 7\r\n\r\n{oops!}');
        const response = await dc.initializeRequest();
        assert.strictEqual(response.success, true);
        assert.ok(console.some((line) => /Malformed debug adapter message: a header without a usable Content-Length/.test(line)),
                  console.join(''));
        assert.ok(console.some((line) => /a body that is not a JSON object/.test(line)), console.join(''));
    }));

test('the end of the input ends the adapter', async () => {
    const adapter = cp.spawn(BRELK, ['dap'], { stdio: ['pipe', 'pipe', 'inherit'] });
    const code = new Promise((resolve) => adapter.on('exit', resolve));
    adapter.stdin.end();
    assert.strictEqual(await code, 0);
});
