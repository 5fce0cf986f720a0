import type { ServerResponse } from "node:http";
import { json } from "node:stream/consumers";
import { serve } from "../../window/harness/http";

export type ModelRequest = {
  stream?: boolean;
  messages: { role: string; content: unknown }[];
  tools?: { function: { name: string } }[];
};

export type Reply = {
  /** Each piece is one event of the stream; a promise among them holds the stream until it settles. */
  text?: string | (string | Promise<unknown>)[];
  /** The name is the one in the request's tools. */
  tool?: { name: string; arguments: object };
};

export const MODEL_NAME = "scripted";

const usage = { prompt_tokens: 10, completion_tokens: 5, total_tokens: 15 };

async function answer(request: ModelRequest, { text = [], tool }: Reply, response: ServerResponse) {
  const event = (body: object) => response.write(`data: ${JSON.stringify(body)}\n\n`);
  response.setHeader("content-type", request.stream ? "text/event-stream" : "application/json");
  let content = "";
  for (const piece of [text].flat()) {
    if (typeof piece !== "string") await piece;
    else if (request.stream) event({ choices: [{ delta: { content: piece } }] });
    else content += piece;
  }

  const call = tool && { name: tool.name, arguments: JSON.stringify(tool.arguments) };
  const message = {
    content,
    tool_calls: call ? [{ index: 0, id: crypto.randomUUID(), type: "function", function: call }] : [],
  };
  const finish_reason = tool ? "tool_calls" : "stop";
  if (!request.stream) return response.end(JSON.stringify({ choices: [{ message, finish_reason }], usage }));
  event({ choices: [{ delta: message, finish_reason }], usage });
  response.end("data: [DONE]\n\n");
}

/** An OpenAI-compatible server that answers by `script`. Draft suggestions and bot profiles ask it too. */
export async function startModel(script: (request: ModelRequest) => Reply | Promise<Reply>) {
  const requests: ModelRequest[] = [];
  const origin = await serve(async (incoming, response) => {
    if (incoming.method === "GET") return response.end(JSON.stringify({ data: [{ id: MODEL_NAME }] }));
    const request = (await json(incoming)) as ModelRequest;
    requests.push(request);
    await answer(request, await script(request), response);
  });
  return { baseUrl: `${origin}/v1`, requests };
}
